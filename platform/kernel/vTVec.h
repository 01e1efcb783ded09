/*
 * Provides vectors of two, three and four components whose operators work component by component
 * and return new values. The four-component type builds its sums, scaling and dot product on the
 * three-component one and then treats w. Most of it can run at compile time; lengths and
 * normalising call std::sqrt and are not declared constexpr.
 */
#pragma once

#include <cmath>
#include <cstddef>
#include <type_traits>

#include "kernel/vTConstants.h"

namespace ZUN {

// Vectors are tightly packed and start as zero. Conversions between precisions are explicit.

template <class T>
struct vTVec2 {
  T x = 0, y = 0;

  constexpr vTVec2() = default;
  constexpr vTVec2(T x, T y) : x(x), y(y) {}
  template <class U>
  explicit constexpr vTVec2(const vTVec2<U>& v) : x(static_cast<T>(v.x)), y(static_cast<T>(v.y)) {}

  // Choosing by comparison, not by stepping a pointer from x, keeps this usable in constant
  // expressions. Any index but 0 gives y, so callers keep i below 2.
  constexpr T& operator[](size_t i) { return i == 0 ? x : y; }
  constexpr T operator[](size_t i) const { return i == 0 ? x : y; }
  constexpr vTVec2 operator+(const vTVec2& v) const { return {x + v.x, y + v.y}; }
  constexpr vTVec2 operator-(const vTVec2& v) const { return {x - v.x, y - v.y}; }
  constexpr vTVec2 operator*(T s) const { return {x * s, y * s}; }
  constexpr bool operator==(const vTVec2&) const = default;
};

template <class T>
struct vTVec3 {
  T x = 0, y = 0, z = 0;

  // Only declared here, because the type is incomplete inside its own body; the constexpr
  // definitions follow the struct.
  static const vTVec3 kAxis0;  ///< the zero vector
  static const vTVec3 kAxisX;
  static const vTVec3 kAxisY;
  static const vTVec3 kAxisZ;

  constexpr vTVec3() = default;
  constexpr vTVec3(T x, T y, T z) : x(x), y(y), z(z) {}
  template <class U>
  explicit constexpr vTVec3(const vTVec3<U>& v)
      : x(static_cast<T>(v.x)), y(static_cast<T>(v.y)), z(static_cast<T>(v.z)) {}

  constexpr T& operator[](size_t i) { return i == 0 ? x : i == 1 ? y : z; }
  constexpr T operator[](size_t i) const { return i == 0 ? x : i == 1 ? y : z; }
  constexpr vTVec3 operator-() const { return {-x, -y, -z}; }
  constexpr vTVec3 operator+(const vTVec3& v) const { return {x + v.x, y + v.y, z + v.z}; }
  constexpr vTVec3 operator-(const vTVec3& v) const { return {x - v.x, y - v.y, z - v.z}; }
  constexpr vTVec3 operator*(T s) const { return {x * s, y * s, z * s}; }
  constexpr vTVec3 operator/(T s) const { return {x / s, y / s, z / s}; }
  constexpr vTVec3& operator+=(const vTVec3& v) { return *this = *this + v; }
  constexpr vTVec3& operator-=(const vTVec3& v) { return *this = *this - v; }
  constexpr vTVec3& operator*=(T s) { return *this = *this * s; }
  // Compares exactly, without a tolerance: 0 equals -0, and a vector with a NaN differs even from
  // itself.
  constexpr bool operator==(const vTVec3&) const = default;

  constexpr T Dot(const vTVec3& v) const { return x * v.x + y * v.y + z * v.z; }
  // Perpendicular to both, with X cross Y giving Z. Swapping the operands flips the sign, and
  // parallel vectors give zero.
  constexpr vTVec3 Cross(const vTVec3& v) const { return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x}; }
  constexpr T SquaredLength() const { return Dot(*this); }
  T Length() const { return std::sqrt(SquaredLength()); }

  /// A vector without length stays as it is.
  void Normalize() { *this = Normalized(); }
  vTVec3 Normalized() const {
    // The tolerance is held against the squared length, so vectors up to about 1e-15 long come
    // back unscaled, which also avoids dividing by zero. (3, 0, 4) has length 5 and becomes (0.6,
    // 0, 0.8).
    return SquaredLength() <= vTConstants<T>::kZeroTolerance ? *this : *this * (1 / Length());
  }
};

template <class T>
inline constexpr vTVec3<T> vTVec3<T>::kAxis0{0, 0, 0};
template <class T>
inline constexpr vTVec3<T> vTVec3<T>::kAxisX{1, 0, 0};
template <class T>
inline constexpr vTVec3<T> vTVec3<T>::kAxisY{0, 1, 0};
template <class T>
inline constexpr vTVec3<T> vTVec3<T>::kAxisZ{0, 0, 1};

template <class T>
constexpr vTVec3<T> Min(const vTVec3<T>& a, const vTVec3<T>& b) {
  // Each component is chosen by itself, so the result may equal neither input: (1, 5, 2) and (3,
  // 4, 2) give (1, 4, 2). On a tie, `a` supplies the component.
  return {b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y, b.z < a.z ? b.z : a.z};
}

template <class T>
constexpr vTVec3<T> Max(const vTVec3<T>& a, const vTVec3<T>& b) {
  // Negation reverses the order, so the smaller of -1 and -3 is -3, which negates to the larger
  // value, 3.
  return -Min(-a, -b);
}

template <class T>
struct vTVec4 {
  T x = 0, y = 0, z = 0, w = 0;

  constexpr vTVec4() = default;
  constexpr vTVec4(T x, T y, T z, T w) : x(x), y(y), z(z), w(w) {}
  // A w of 1 makes a point, which a matrix's translation row moves; a w of 0 makes a direction,
  // which it leaves alone.
  constexpr vTVec4(const vTVec3<T>& v, T w) : x(v.x), y(v.y), z(v.z), w(w) {}
  template <class U>
  explicit constexpr vTVec4(const vTVec4<U>& v) : vTVec4(vTVec3<T>(v.XYZ()), static_cast<T>(v.w)) {}

  constexpr vTVec3<T> XYZ() const { return {x, y, z}; }
  constexpr T& operator[](size_t i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
  constexpr T operator[](size_t i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
  constexpr vTVec4 operator+(const vTVec4& v) const { return {XYZ() + v.XYZ(), w + v.w}; }
  constexpr vTVec4 operator-(const vTVec4& v) const { return {XYZ() - v.XYZ(), w - v.w}; }
  constexpr vTVec4 operator*(T s) const { return {XYZ() * s, w * s}; }
  constexpr bool operator==(const vTVec4&) const = default;

  // With a plane of unit normal and a point whose w is 1, this is the signed distance: (0, 0, 1,
  // -2) with (5, 5, 3, 1) gives 3 - 2 = 1.
  constexpr T Dot(const vTVec4& v) const { return XYZ().Dot(v.XYZ()) + w * v.w; }
};

/// A position, as opposed to a direction.
template <class T>
using vTPoint3 = vTVec3<T>;

using vVec2f = vTVec2<float>;
using vVec3f = vTVec3<float>;
using vVec4f = vTVec4<float>;
using vVec2d = vTVec2<double>;
using vVec3d = vTVec3<double>;
using vVec4d = vTVec4<double>;

}  // namespace ZUN
