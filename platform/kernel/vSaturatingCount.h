#pragma once

#include <cstdint>
#include <limits>

namespace ZUN {

/// Counts of what hostile code may make huge (bytes, tokens, weights) stop at kUnbounded instead of wrapping round,
/// so that no limit checked on them can be passed by overflow.
inline constexpr uint64_t kUnbounded = std::numeric_limits<uint64_t>::max();

constexpr uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > kUnbounded - b ? kUnbounded : a + b; }
constexpr uint64_t SaturatingMultiply(uint64_t a, uint64_t b) {
  return b != 0 && a > kUnbounded / b ? kUnbounded : a * b;
}

}  // namespace ZUN
