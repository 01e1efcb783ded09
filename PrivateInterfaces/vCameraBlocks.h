#pragma once

// What the camera semantics, the single-pass stereo block and the pass-through updaters all hand to shaders.

#include <array>
#include <cstddef>

#include "kernel/vTFrustum.h"

/// The block of "FullCamera", as shaders declare it.
struct vFullCameraBlock {
  ZUN::vMatrix44f view;
  ZUN::vMatrix44f prevViewProj;
  ZUN::vMatrix44f viewDelta;
  ZUN::vMatrix44f proj;
  ZUN::vMatrix44f viewProj;
  ZUN::vMatrix44f viewInverse;
  ZUN::vMatrix44f projInverse;
  ZUN::vMatrix44f viewProjInverse;
  ZUN::vMatrix44f viewInverseTranspose;
  ZUN::vMatrix44f unjitteredProj;
  alignas(16) ZUN::vVec3f eyeWorldPos;
  alignas(16) ZUN::vVec3f nearFarLogFactor;
  alignas(16) ZUN::vVec2f screenSize;
  ZUN::vVec2f projectionRatio;
};
static_assert(offsetof(vFullCameraBlock, screenSize) == 672);

/// The values that shaders get of a projection. A degenerate one gives infinities, or values that are not numbers.
class vProjectionTerms {
 public:
  explicit vProjectionTerms(const ZUN::vMatrix44d& projection);

  /// Near, far and 1 / ln(far / near).
  ZUN::vVec3f ComputeNearFarLogFactor() const;
  /// Near, far and the two terms that turn a depth back into a distance.
  ZUN::vVec4f ComputeNearFarExtended() const;
  /// 1 / near, ln(far / near) and its reciprocal.
  ZUN::vVec3f ComputeNearFarLogZ() const;
  /// Left, bottom, width and height of what is seen at the signed distance `near`.
  ZUN::vVec4f ComputeRectangle(double near) const;
  /// In view space.
  std::array<ZUN::vVec4f, ZUN::vTFrustum<double>::kSideCount> GetPlanes() const;
  double GetNear() const { return m_near; }
  bool IsPerspective() const { return m_isPerspective; }

 private:
  ZUN::vTFrustum<double> m_frustum;
  double m_near;
  double m_far;
  bool m_isPerspective;
};

/// What a float drops of a position.
inline ZUN::vVec3f ComputeLowPart(const ZUN::vVec3d& position) {
  const auto lowPart = [](double value) {
    // Volatile, or GCC 12's vectoriser drops the rounding to float and the result is always 0.
    const volatile float high = static_cast<float>(value);
    return static_cast<float>(value - high);
  };
  return {lowPart(position.x), lowPart(position.y), lowPart(position.z)};
}
