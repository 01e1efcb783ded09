/*
 * Computes the camera-dependent values that shaders receive. Most functions are plain ones from a
 * camera, and at times the rendering options, to a value; `Evaluate` finds their inputs and stores
 * the result. The functions whose names begin with `Write` fill a larger block themselves, from a
 * table of evaluators or from a layout of their own. Matrix products are read from left to right:
 * `a.Then(b)` applies `a` first.
 */
#include "effects/semantics/CameraSemantics.h"

#include <algorithm>
#include <cmath>

#include "effects/vSemanticManager.h"
#include "frame/vOcclusionSystem.h"
#include "scene/vSinglePassStereoCB.h"
#include "vCameraBlocks.h"

using ZUN::vMatrix44d;
using ZUN::vMatrix44f;
using ZUN::vVec3d;
using ZUN::vVec3f;

namespace semantics {
namespace {

using Frustum = ZUN::vTFrustum<double>;

using FullCamera = vFullCameraBlock;
// The header gives these sizes as plain numbers, so a struct that drifts from them stops the
// build.
static_assert(sizeof(FullCamera) == kFullCameraSize && sizeof(vSinglePassStereoCB) == kSinglePassCamerasSize);

struct BlockPart {
  size_t offset;
  vSemanticManager::Function write;
};

// An evaluator writes the full size of its result without knowing the field, so the stored type of
// each function must fit the field it is paired with. A field without an entry would keep what the
// destination held.
constexpr BlockPart kFullCameraParts[] = {
    {offsetof(FullCamera, view), Evaluate<ViewMatrix>},
    {offsetof(FullCamera, prevViewProj), Evaluate<PrevViewProjMatrix>},
    {offsetof(FullCamera, viewDelta), Evaluate<ViewDeltaMatrix>},
    {offsetof(FullCamera, proj), Evaluate<ProjMatrix>},
    {offsetof(FullCamera, viewProj), Evaluate<ViewProjMatrix>},
    {offsetof(FullCamera, viewInverse), Evaluate<ViewInverseMatrix>},
    {offsetof(FullCamera, projInverse), Evaluate<ProjInverseMatrix>},
    {offsetof(FullCamera, viewProjInverse), Evaluate<ViewProjInverseMatrix>},
    {offsetof(FullCamera, viewInverseTranspose), Evaluate<ViewInverseTransposeMatrix>},
    {offsetof(FullCamera, unjitteredProj), Evaluate<UnjitteredProjMatrix>},
    {offsetof(FullCamera, eyeWorldPos), Evaluate<EyeWorldPos>},
    {offsetof(FullCamera, nearFarLogFactor), Evaluate<NearFarLogFactor>},
    {offsetof(FullCamera, screenSize), Evaluate<ScreenSize>},
    {offsetof(FullCamera, projectionRatio), Evaluate<ProjectionRatio>},
};

// Slot 0 serves a camera that is neither the left nor the right eye.
const vMatrix44d& PreviousView(const vCamera& camera, const vRenderingOptions& options) {
  switch (camera.GetStereoType()) {
    case vCamera::E3DStereoType::Left: return options.previousViewMatrices[1];
    case vCamera::E3DStereoType::Right: return options.previousViewMatrices[2];
    default: return options.previousViewMatrices[0];
  }
}

vVec3d Eye(const vCamera& camera) { return camera.GetInvViewMatrix().GetTranslation(); }

// Compared within a tolerance, so that rounding left in the matrix does not count as an offset.
bool IsIdentity(const vMatrix44d& matrix) {
  return std::ranges::equal(matrix.m, vMatrix44d::kIdentity.m,
                            [](double a, double b) { return std::abs(a - b) <= ZUN::vTConstants<double>::kEpsilon; });
}

}  // namespace

vMatrix44d ViewMatrix(const vCamera& camera) { return camera.GetViewMatrix(); }

// Joins the previous view to the current projection, so a change of projection between two frames
// does not show in the result.
vMatrix44d PrevViewProjMatrix(const vCamera& camera, const vRenderingOptions& options) {
  return PreviousView(camera, options).Then(camera.GetProjMatrix());
}

// Goes from the current view space to the world and on to the previous view space. For a camera
// that has not moved, the result is the identity up to rounding.
vMatrix44d ViewDeltaMatrix(const vCamera& camera, const vRenderingOptions& options) {
  return camera.GetViewMatrix().Inverse().Then(PreviousView(camera, options));
}

// The options are not used, yet as a parameter they are an input to `Evaluate`, which writes
// nothing when the context has none. The unnamed camera of `ScreenSize` works the same way.
vMatrix44d UnjitteredProjMatrix(const vCamera& camera, const vRenderingOptions&) {
  return camera.GetUnjitteredProjMatrix();
}

vMatrix44d ProjMatrix(const vCamera& camera) { return camera.GetProjMatrix(); }
vMatrix44d ViewProjMatrix(const vCamera& camera) { return camera.GetViewProjMatrix(); }
vMatrix44d ViewInverseMatrix(const vCamera& camera) { return camera.GetInvViewMatrix(); }
vMatrix44d ViewInverseTransposeMatrix(const vCamera& camera) { return camera.GetInvViewMatrix().Transposed(); }
vMatrix44d ProjInverseMatrix(const vCamera& camera) { return camera.GetProjMatrix().Inverse(); }
vMatrix44d ViewProjInverseMatrix(const vCamera& camera) { return camera.GetViewProjMatrix().Inverse(); }

vVec3f EyeWorldPos(const vCamera& camera) { return vVec3f(Eye(camera)); }
vVec3f EyeWorldPosHigh(const vCamera& camera) { return EyeWorldPos(camera); }
// At a coordinate of 16777217 the high part is 16777216, the nearest float, and the low part
// carries the remaining 1.
vVec3f EyeWorldPosLow(const vCamera& camera) { return ComputeLowPart(Eye(camera)); }
// The eye is the origin of its own view space, so this is zero up to rounding as long as the view
// matrix and its stored inverse belong together.
vVec3f EyeViewPos(const vCamera& camera) { return vVec3f(camera.GetViewMatrix().TransformPoint(Eye(camera))); }

ZUN::vVec2f ScreenSize(const vSemanticContext& context, const vCamera&) {
  return {context.viewportWidth, context.viewportHeight};
}

vVec3f NearFarLogFactor(const vCamera& camera) {
  return vProjectionTerms(camera.GetProjMatrix()).ComputeNearFarLogFactor();
}

// Takes the context and not the camera, so that `Evaluate` still calls it without a camera and
// zeros get written. The projection type is tested first because an orthographic matrix has 0 at
// (2, 3), the divisor below.
ZUN::vVec2f ProjectionRatio(const vSemanticContext& context) {
  if (!context.camera || context.camera->GetProjectionType() != vCamera::EProjectionType::Perspective) return {};
  const vMatrix44d& projection = context.camera->GetProjMatrix();
  // Entries of -1.01 at (2, 2), -1 at (2, 3) and -1.01 at (3, 2) give (1.01, -1.01).
  return ZUN::vVec2f(ZUN::vVec2d(projection(2, 2) / projection(2, 3), projection(3, 2)));
}

std::array<ZUN::vVec4f, Frustum::kSideCount> ViewFrustumPlanes(const vCamera& camera) {
  return vProjectionTerms(camera.GetProjMatrix()).GetPlanes();
}

// The passage is computed for the right eye, or when the context lacks one of the two eye cameras.
// With both present, any other camera gets the identity.
vMatrix44f OcclusionCamera(const vSemanticContext& context, const vCamera& camera) {
  vMatrix44f passage = vMatrix44f::kIdentity;
  if (!context.leftCamera || !context.rightCamera || context.rightCamera == &camera)
    vOcclusionSystem::ComputePassageMatrix(context.occlusionContext, passage);
  return passage;
}

void WriteFullCamera(const vSemanticContext& context, void* destination) {
  if (!destination || !context.camera) return;
  for (const BlockPart& part : kFullCameraParts)
    part.write(context, static_cast<std::byte*>(destination) + part.offset);
}

// The matrix takes the first 128 bytes and the two counters the last 8. Without an occlusion
// context those 8 bytes are left as they were.
void WriteOcclusionWorldView(const vSemanticContext& context, void* destination) {
  if (!destination || !context.camera) return;
  // In double precision: the occlusion system multiplies it with world matrices far from the origin.
  std::memcpy(destination, context.camera->GetViewMatrix().m, sizeof(vMatrix44d));
  if (!context.occlusionContext) return;

  // The member order is the block's layout, `slotsPerThread` at byte 128 and `slotCount` at 132,
  // whereas `QueryInfo` takes them the other way round.
  struct {
    uint32_t slotsPerThread = 0;
    uint32_t slotCount = 0;
  } work;
  static_assert(sizeof(vMatrix44d) + sizeof work == kOcclusionWorldViewSize);
  vOcclusionSystem::QueryInfo(context.occlusionContext, work.slotCount, work.slotsPerThread);
  std::memcpy(static_cast<std::byte*>(destination) + sizeof(vMatrix44d), &work, sizeof work);
}

void WriteSinglePassCameras(const vSemanticContext& context, void* destination) {
  const vRenderingOptions* options = context.renderingOptions;
  if (!destination || context.passThroughContext || !options || !options->singlePassStereo ||
      options->stereoMode != vRenderingOptions::kSinglePassStereo)
    return;

  // A copy, because the block in the options must not pick up the offset of this camera.
  vSinglePassStereoCB block = *options->singlePassStereo;
  if (context.camera && !IsIdentity(context.camera->GetViewOffsetMatrix())) {
    const vMatrix44d& offset = context.camera->GetViewOffsetMatrix();
    const vMatrix44d inverseOffset = InverseAffine(offset);
    for (vSinglePassStereoCB::Eye& eye : block.eyes) {
      // The new view is the offset followed by the old view. Its inverse therefore runs in
      // reverse, old inverse and then inverse offset, and transposing that product turns the order
      // round once more.
      eye.view = vMatrix44f(offset).Then(eye.view);
      eye.viewInverse = vMatrix44f(vMatrix44d(eye.viewInverse).Then(inverseOffset));
      eye.viewInverseTranspose = vMatrix44f(inverseOffset.Transposed()).Then(eye.viewInverseTranspose);
    }
  }
  Write(destination, block);
}

}  // namespace semantics
