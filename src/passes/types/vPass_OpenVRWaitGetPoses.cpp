/*
 * Sets the frame's eye cameras during _Prepare, in one of two ways chosen by "SensorMode". At
 * zero, the head camera is found as a left eye's parent, its near and far distances go into the
 * headset query, and the returned poses are written to the cameras by stereo type. Otherwise the
 * cameras of the pass-through context are pushed and a single camera serves both eyes. Both ways
 * report through the frame's leftEyeCamera, rightEyeCamera and stereo fields.
 */
#include "passes/types/vPass_OpenVRWaitGetPoses.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "frame/vRequestOptions.h"
#include "passes/headset/TrackingSpace.h"
#include "passes/vPassAuthoring.h"
#include "passes/vPassThroughFactory.h"
#include "scene/vSinglePassStereoCB.h"

namespace {

using StereoType = vCamera::E3DStereoType;
using Frustum = ZUN::vTFrustum<double>;

struct PosesHeader : vPassHeader {
  uint32_t sensorMode = 0;
  int32_t cameraIndex = 0;
};

struct HMDEyePose {
  ZUN::vMatrix44d view;
  ZUN::vMatrix44d projection;
  StereoType stereoType = StereoType::Mono;
};

/// The parent of the first left eye that names one.
const vCamera* FindHead(std::span<vCamera* const> cameras) {
  for (const vCamera* camera : cameras) {
    // The index test rejects a parent outside the list. The parent's slot may still be null, and
    // the caller treats that like no head at all.
    if (camera && camera->GetStereoType() == StereoType::Left && camera->GetFatherIndex() < cameras.size())
      return cameras[camera->GetFatherIndex()];
  }
  return nullptr;
}

StereoType ToStereoType(uint32_t viewIndex) {
  // View 0 becomes enum value 1 and view 1 value 2, so the order of StereoType must follow the
  // order of the views. An index past the known views falls back to Mono.
  return viewIndex < VOVR::vOVRTransform::kMaxViews ? static_cast<StereoType>(viewIndex + 1) : StereoType::Mono;
}

/// The eyes see as near and as far as the head. Takes the scale out of `trackingToWorld`.
std::optional<std::vector<HMDEyePose>> GetPoses(const vCamera& head, ZUN::vMatrix44d& trackingToWorld) {
  Frustum frustum;
  ComputeFrustumPlanes(frustum, head.GetViewProjMatrix());
  // Distance from the head's position to a frustum plane; the absolute value drops the sign, which
  // depends on the side the plane faces.
  const auto distance = [&](Frustum::Side side) { return std::abs(frustum.planes[side].Dot({head.GetPosition(), 1})); };
  vArray<VOVR::vOVRTransform> transforms;
  if (!vGraphicsCore::GetTransformsHMD(transforms, distance(Frustum::kNear), distance(Frustum::kFar)))
    return std::nullopt;

  // Built before the next line overwrites trackingToWorld, so it starts from the matrix as it came
  // in. The caller passes the request options' own matrix, so the change outlives this call, even
  // when a view below fails.
  const TrackingSpace tracking(trackingToWorld);
  trackingToWorld = tracking.GetUnscaledMatrix();
  std::vector<HMDEyePose> poses;
  for (const VOVR::vOVRTransform& transform : transforms) {
    const std::optional<ZUN::vMatrix44d> view = tracking.ComputeView(transform);
    if (!view) return std::nullopt;
    poses.push_back({*view, transform.projection, ToStereoType(transform.viewIndex)});
  }
  return poses;
}

void AssignPoses(vPushContext& frame, std::span<const HMDEyePose> poses) {
  std::vector<bool> isUpdated(frame.cameras.Count());
  for (uint32_t i = 0; i < frame.cameras.Count(); ++i) {
    vCamera* camera = frame.cameras[i];
    if (!camera) continue;
    const StereoType type = camera->GetStereoType();
    const uint32_t parentIndex = camera->GetFatherIndex();
    const vCamera* parent = parentIndex < frame.cameras.Count() ? frame.cameras[parentIndex] : nullptr;

    // A mono camera follows its parent if the parent was updated earlier in this loop, so the
    // parent must have the lower index. With a left eye at 1, its mono child at 3 copies the view;
    // a child at 0 looks for a mono pose instead.
    if (type == StereoType::Mono && parent && isUpdated[parentIndex]) {
      camera->CopyViewFrom(parent, true);
    } else {
      const auto pose = std::ranges::find(poses, type, &HMDEyePose::stereoType);
      if (pose == poses.end()) continue;
      camera->SetViewAndProjMatrix(pose->view, pose->projection);
      camera->ComputeScreenSpaceOffsetMatrix(parent);
      if (type == StereoType::Left) frame.leftEyeCamera = camera;
      if (type == StereoType::Right) frame.rightEyeCamera = camera;
    }
    isUpdated[i] = true;
  }
}

void TakeHeadsetPoses(vPushContext& frame) {
  VRENDER_PROFILE_SCOPE("OpenVR::WaitGetPoses");
  const vCamera* head = FindHead(frame.cameras);
  if (!head || !frame.options) return;
  vRequestOptions& options = *frame.options;

  // A copy, since the head camera may take a pose itself.
  const bool isSinglePass = options.stereoMode == vRenderingOptions::kSinglePassStereo && options.singlePassStereo;
  const ZUN::vRefPtr<vCamera> headBefore = isSinglePass ? vCamera::CreateInstance() : nullptr;
  if (headBefore) headBefore->CopyViewFrom(head, false);

  const auto poses = GetPoses(*head, options.trackingToWorld);
  if (!poses) return;
  AssignPoses(frame, *poses);
  frame.stereo = true;
  if (headBefore && frame.leftEyeCamera && frame.rightEyeCamera)
    options.singlePassStereo->Update(*headBefore, *frame.leftEyeCamera, *frame.rightEyeCamera);
}

}  // namespace

void vPass_OpenVRWaitGetPoses::Register() { vPassFactory::Register<vPass_OpenVRWaitGetPoses>("OpenVRWaitGetPoses"); }

void vPass_OpenVRWaitGetPoses::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<PosesHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  context.Read("SensorMode", header->sensorMode);
  context.Read("CameraIndex", header->cameraIndex);
}

void vPass_OpenVRWaitGetPoses::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<PosesHeader>();
  if (!header) return;
  _CreateCommon(context, *header);
  m_cameraIndex = header->cameraIndex;
  m_isSensorMode = header->sensorMode != 0;
}

void vPass_OpenVRWaitGetPoses::_Prepare(vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  // Cleared first, so that an early return leaves no eyes from before and the single-pass update
  // runs only with eyes set in this call.
  frame.leftEyeCamera = frame.rightEyeCamera = nullptr;
  if (!m_isSensorMode) return TakeHeadsetPoses(frame);
  if (!frame.passThroughContext) return;

  PushContextCameras(*frame.passThroughContext, frame.cameras);
  vGraphicsCore::PushRenderLoop(frame.deviceIndex, frame.passThroughContext);
  frame.stereo = true;
  frame.leftEyeCamera = frame.rightEyeCamera = _GetCamera(frame, static_cast<uint32_t>(m_cameraIndex));
}
