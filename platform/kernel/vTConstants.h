#pragma once

#include <limits>

namespace ZUN {

template <class T>
struct vTConstants {
  /// Below this a determinant or a squared length is zero. Those of ordinary large scenes go down to 1e-14.
  static constexpr T kZeroTolerance = static_cast<T>(1e-30);
  static constexpr T kEpsilon = std::numeric_limits<T>::epsilon();
};

}  // namespace ZUN
