/*
 * Stands in for a headset: it hands out per-eye cameras and hidden-area meshes, and keeps the
 * submitted pictures as captured images. Hidden areas are computed once at construction, while
 * projections are made anew for each GetTransforms call. Submit queues a capture for each texture,
 * and its callback stores the result in the slot that GetImage reads. GetTransforms,
 * GetHiddenAreaMesh and Submit yield nothing while the headset is off, but GetImage still answers.
 */
#include "graphics/simulated/vSimulatedHeadset.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "graphics/vGraphicsCore.h"

using VOVR::EEye;
using ZUN::vMatrix44d;
using ZUN::vVec2f;

namespace {

constexpr uint32_t kEyeCount = 2;

// An eye's high-resolution view lies two places after its ordinary one. GetTransforms reports this
// index and Submit stores under it, so both must use this function.
constexpr uint32_t ViewIndex(EEye eye, bool highResolution) {
  return static_cast<uint32_t>(eye) + (highResolution ? kEyeCount : 0);
}

/// The x direction in which an eye has the nose.
constexpr float NoseSide(EEye eye) { return eye == EEye::Left ? 1 : -1; }

/// How far the lens reaches from the image's centre along a unit direction, in clip space, with the nose at +x.
float GetLensRadius(vVec2f direction) {
  // Along an axis the radius is 0.98. On the diagonal away from the nose it is about 1.06, and on
  // the one down towards the nose the dent cuts that to about 0.80. The high sharpness keeps the
  // dent narrow.
  constexpr float kReach = 0.98f;
  constexpr float kSquareness = 2.6f;  // 2 is an ellipse
  constexpr float kNoseDepth = 0.25f;
  constexpr float kNoseSharpness = 40;
  const float norm = std::pow(std::abs(direction.x), kSquareness) + std::pow(std::abs(direction.y), kSquareness);
  const float towardsNose = std::max((direction.x - direction.y) / std::numbers::sqrt2_v<float>, 0.0f);
  return kReach * std::pow(norm, -1 / kSquareness) * (1 - kNoseDepth * std::pow(towardsNose, kNoseSharpness));
}

/// A ring of quads between the lens and the image's border.
std::vector<vVec2f> MakeHiddenArea(EEye eye) {
  constexpr int kSegments = 96;  // a multiple of 8, so that the ring meets the image's corners
  const auto point = [eye](int step, bool onBorder) {
    // The modulo makes the last quad end on exactly the points where the first began, so no
    // rounding gap is left.
    const float angle = 2 * std::numbers::pi_v<float> * static_cast<float>(step % kSegments) / kSegments;
    const vVec2f direction(std::cos(angle), std::sin(angle));
    const vVec2f clip =
        direction * (onBorder ? 1 / std::max(std::abs(direction.x), std::abs(direction.y)) : GetLensRadius(direction));
    const auto toUnit = [](float value) { return std::clamp((value + 1) / 2, 0.0f, 1.0f); };
    return vVec2f(toUnit(clip.x * NoseSide(eye)), toUnit(clip.y));
  };

  std::vector<vVec2f> points;
  for (int i = 0; i < kSegments; ++i) {
    points.insert(points.end(), {point(i, false), point(i, true), point(i + 1, true),  //
                                 point(i, false), point(i + 1, true), point(i + 1, false)});
  }
  return points;
}

// Row-vector layout, with depth from -1 at near to 1 at far. The shift centres the unequal
// tangents: with inner 0.9 and outer 1.1, the left eye's shift is -0.1, and tangent 0.9 lands at
// 0.9 + 0.1 = 1. Zoom scales about the image's centre, so 2 shows the middle half.
vMatrix44d MakeProjection(const vSimulatedHeadset::Desc& desc, EEye eye, double zoom, double near, double far) {
  const double width = desc.innerTangent + desc.outerTangent;
  const double shift = NoseSide(eye) * (desc.innerTangent - desc.outerTangent) / width;
  return {{2 * zoom / width, 0, 0, 0},
          {0, zoom / desc.verticalTangent, 0, 0},
          {zoom * shift, 0, -(near + far) / (far - near), -1},
          {0, 0, -2 * near * far / (far - near), 0}};
}

}  // namespace

vSimulatedHeadset::vSimulatedHeadset(const Desc& desc)
    : m_desc(desc), m_hiddenAreas{MakeHiddenArea(EEye::Left), MakeHiddenArea(EEye::Right)} {}

const vCapturedImage& vSimulatedHeadset::GetImage(EEye eye, bool highResolution) const {
  return (*m_images)[ViewIndex(eye, highResolution)];
}

bool vSimulatedHeadset::GetTransforms(vArray<VOVR::vOVRTransform>& transforms, double near, double far) {
  // Written as a negated condition so that a NaN distance is refused too.
  if (!m_isOn || !(0 < near && near < far && std::isfinite(far))) return false;
  for (const bool highResolution : {false, true}) {
    if (highResolution && !m_desc.hasHighResolutionViews) break;
    for (const EEye eye : {EEye::Left, EEye::Right}) {
      if (!transforms.Append({.headPose = m_headPose,
                              .eyeTransform = vMatrix44d::Translation({NoseSide(eye) * m_desc.eyeDistance / 2, 0, 0}),
                              .projection = MakeProjection(m_desc, eye, highResolution ? 2 : 1, near, far),
                              .viewIndex = ViewIndex(eye, highResolution)}))
        return false;
    }
  }
  return true;
}

std::span<const vVec2f> vSimulatedHeadset::GetHiddenAreaMesh(EEye eye) const {
  if (!m_isOn) return {};
  return m_hiddenAreas[eye == EEye::Right];
}

void vSimulatedHeadset::Submit(vxRenderBatch& batch, const ZUN::vUInt128& key, std::span<const vStereoTexture> textures,
                               handletd<vFrameBuffer>) {
  if (!m_isOn) return;
  for (const vStereoTexture& texture : textures) {
    if (!texture.color) continue;
    vFrameBuffer::Desc source{.attachmentCount = 1};
    source.attachments[0].texture = texture.color;
    vCaptureDescription capture;
    vGraphicsCore::CreateFrameBuffer(nullptr, source, &capture.framebuffer);
    if (!capture.framebuffer) continue;

    const EEye eye = texture.eye == vStereoType::Right ? EEye::Right : EEye::Left;
    // Captures a copy of `m_images` instead of `this`, so the callback doesn't reach through the
    // headset.
    capture.onCaptured = [images = m_images, view = ViewIndex(eye, texture.highResolution != 0)](
                             const vCapturedImage& image) { (*images)[view] = image; };
    vGraphicsCore::GrabBuffer(&batch, key, capture);
    vGraphicsCore::DeleteFrameBuffer(nullptr, capture.framebuffer);  // it serves until the frame is committed
  }
}
