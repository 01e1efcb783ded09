/*
 * Spans center - halfExtents to center + halfExtents on each axis: center 5 with half extent 2
 * covers 3 to 7.
 */
#pragma once

#include "kernel/vTVec.h"

namespace ZUN {

/// An axis-aligned box.
struct vBoxVolume {
  vVec3f center;
  vVec3f halfExtents;

  constexpr vBoxVolume() = default;
  constexpr vBoxVolume(const vVec3f& center, const vVec3f& halfExtents) : center(center), halfExtents(halfExtents) {}
  constexpr bool operator==(const vBoxVolume&) const = default;
};

}  // namespace ZUN
