#pragma once

#include <concepts>
#include <type_traits>

namespace ZUN {

/// The least multiple of `alignment`, which must not be 0, that is not below `value`.
template <std::unsigned_integral T>
constexpr T AlignUp(T value, std::type_identity_t<T> alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace ZUN
