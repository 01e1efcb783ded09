/*
 * Does 128-bit arithmetic on two 64-bit halves. Shifts and sums join the halves into the
 * compiler's wide integer and split the result again, comparison only joins them, and the bitwise
 * operators work on each half alone.
 */
#pragma once

#include <compare>
#include <cstdint>

namespace ZUN {

/// A 128-bit unsigned number: the key by which the back-end orders a frame's commands.
struct vUInt128 {
  uint64_t low = 0;
  uint64_t high = 0;

  /// The largest number that fits in `bits` bits.
  static constexpr vUInt128 Mask(unsigned bits) { return bits == 0 ? vUInt128{} : ~vUInt128{} >> (128 - bits); }

  // A built-in shift by the full width is undefined, so 128 bits or more give zero here.
  constexpr vUInt128 operator<<(unsigned bits) const { return bits < 128 ? _From(_Wide() << bits) : vUInt128{}; }
  constexpr vUInt128 operator>>(unsigned bits) const { return bits < 128 ? _From(_Wide() >> bits) : vUInt128{}; }
  constexpr vUInt128 operator~() const { return {~low, ~high}; }
  constexpr vUInt128 operator|(vUInt128 other) const { return {low | other.low, high | other.high}; }
  constexpr vUInt128 operator&(vUInt128 other) const { return {low & other.low, high & other.high}; }
  constexpr vUInt128 operator+(vUInt128 other) const { return _From(_Wide() + other._Wide()); }
  constexpr vUInt128& operator|=(vUInt128 other) { return *this = *this | other; }
  // Wraps to zero after the largest number.
  constexpr vUInt128& operator++() { return *this = *this + vUInt128{1, 0}; }
  constexpr vUInt128 operator++(int) {
    const vUInt128 before = *this;
    ++*this;
    return before;
  }

  constexpr bool operator==(const vUInt128&) const = default;
  constexpr std::strong_ordering operator<=>(const vUInt128& other) const { return _Wide() <=> other._Wide(); }

 private:
  using Wide = __uint128_t;
  // The first cast keeps the lower 64 bits.
  static constexpr vUInt128 _From(Wide wide) {
    return {static_cast<uint64_t>(wide), static_cast<uint64_t>(wide >> 64)};
  }
  // `high` is widened first, as shifting 64 bits by 64 is undefined.
  constexpr Wide _Wide() const { return Wide{high} << 64 | low; }
};

}  // namespace ZUN
