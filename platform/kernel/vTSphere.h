/*
 * A centre and a radius; by default a point at the origin.
 */
#pragma once

#include "kernel/vTVec.h"

namespace ZUN {

template <class T>
struct vTSphere {
  vTVec3<T> center;
  T radius = 0;

  constexpr bool operator==(const vTSphere&) const = default;
};

}  // namespace ZUN
