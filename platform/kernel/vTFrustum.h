#pragma once

#include <array>

#include "kernel/vTMatrix44.h"

namespace ZUN {

/// Six planes that face inwards. A plane (a, b, c, d) has the point p on its positive side when
/// a p.x + b p.y + c p.z + d >= 0.
template <class T>
struct vTFrustum {
  enum Side { kNear, kFar, kLeft, kRight, kBottom, kTop, kSideCount };

  std::array<vTVec4<T>, kSideCount> planes;

  /// True unless the sphere lies wholly behind one of the planes, which are normalised.
  constexpr bool Intersects(const vTVec3<T>& center, T radius) const {
    for (const vTVec4<T>& plane : planes)
      if (plane.Dot({center, 1}) < -radius) return false;
    return true;
  }
  constexpr bool operator==(const vTFrustum&) const = default;
};

/// Scales a plane so that its normal has length 1. With a zero normal, d becomes infinite or not a number.
VRENDER_API void NormalizePlane(vVec4d& plane);

/// The normalised planes of the clip volume of `matrix`, with depth from -w to w: in world space for a
/// view-projection matrix, in view space for a projection.
VRENDER_API void ComputeFrustumPlanes(vTFrustum<double>& frustum, const vMatrix44d& matrix);

}  // namespace ZUN
