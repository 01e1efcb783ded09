#pragma once

#include "kernel/vExport.h"
#include "kernel/vTVec.h"

namespace ZUN {

/// A 4x4 matrix of floats or doubles for row vectors: a point transforms as p * M, and the translation is row 3.
/// Stored row by row, which are the bytes that GLSL reads as the matrix of `M * v`. Starts as zero.
template <class T>
struct VRENDER_API vTMatrix44 {
  T m[16] = {};

  static const vTMatrix44 kIdentity;

  constexpr vTMatrix44() = default;
  constexpr vTMatrix44(const vTVec4<T>& row0, const vTVec4<T>& row1, const vTVec4<T>& row2, const vTVec4<T>& row3)
      : m{row0.x, row0.y, row0.z, row0.w, row1.x, row1.y, row1.z, row1.w,
          row2.x, row2.y, row2.z, row2.w, row3.x, row3.y, row3.z, row3.w} {}
  template <class U>
  explicit constexpr vTMatrix44(const vTMatrix44<U>& other) {
    for (size_t i = 0; i < 16; ++i) m[i] = static_cast<T>(other.m[i]);
  }

  static constexpr vTMatrix44 Translation(const vTVec3<T>& t) {
    return {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {t, 1}};
  }
  static constexpr vTMatrix44 Scaling(const vTVec3<T>& s) {
    return {{s.x, 0, 0, 0}, {0, s.y, 0, 0}, {0, 0, s.z, 0}, {0, 0, 0, 1}};
  }
  /// Counter-clockwise when the axis points at the viewer.
  static vTMatrix44 Rotation(const vTVec3<T>& axis, T radians);

  constexpr T& operator()(size_t row, size_t column) { return m[4 * row + column]; }
  constexpr T operator()(size_t row, size_t column) const { return m[4 * row + column]; }
  constexpr vTVec4<T> GetRow(size_t row) const { return {m[4 * row], m[4 * row + 1], m[4 * row + 2], m[4 * row + 3]}; }
  constexpr vTVec4<T> GetColumn(size_t column) const {
    return {m[column], m[4 + column], m[8 + column], m[12 + column]};
  }
  constexpr void SetRow(size_t row, const vTVec4<T>& v) {
    for (size_t column = 0; column < 4; ++column) (*this)(row, column) = v[column];
  }
  constexpr vTVec3<T> GetTranslation() const { return GetRow(3).XYZ(); }
  constexpr void SetTranslation(const vTVec3<T>& t) { SetRow(3, {t, m[15]}); }

  /// The matrix that applies `b` first and then `a`. `result` may be either of them.
  static void MultiplyAB(vTMatrix44& result, const vTMatrix44& a, const vTMatrix44& b);
  /// The matrix that applies this one first and then `next`: `world.Then(view).Then(projection)`.
  vTMatrix44 Then(const vTMatrix44& next) const {
    vTMatrix44 result;
    MultiplyAB(result, next, *this);
    return result;
  }

  constexpr vTVec4<T> Transform(const vTVec4<T>& v) const {
    return GetRow(0) * v.x + GetRow(1) * v.y + GetRow(2) * v.z + GetRow(3) * v.w;
  }
  /// For affine matrices: there is no division by w.
  constexpr vTVec3<T> TransformPoint(const vTVec3<T>& p) const { return Transform({p, 1}).XYZ(); }
  constexpr vTVec3<T> TransformVector(const vTVec3<T>& v) const { return Transform({v, 0}).XYZ(); }

  constexpr vTMatrix44 Transposed() const { return {GetColumn(0), GetColumn(1), GetColumn(2), GetColumn(3)}; }
  T Determinant() const;
  /// Infinity throughout for a singular matrix; TryComputeInverse tells.
  vTMatrix44 Inverse() const;

  constexpr bool operator==(const vTMatrix44&) const = default;
};

template <class T>
inline constexpr vTMatrix44<T> vTMatrix44<T>::kIdentity = Translation({0, 0, 0});

using vMatrix44f = vTMatrix44<float>;
using vMatrix44d = vTMatrix44<double>;

/// For a singular matrix, returns false and fills `inverse` with positive infinity. The two may be one object.
template <class T>
VRENDER_API bool TryComputeInverse(const vTMatrix44<T>& matrix, vTMatrix44<T>& inverse);

}  // namespace ZUN
