/*
 * Hands rotation, products, determinants and inverses to GLM, copying the 16 elements there and
 * back without transposing them.
 */
#include "kernel/vTMatrix44.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace ZUN {
namespace {

// GLM multiplies column vectors and stores columns, so the same bytes mean the same transformation.
template <class T>
glm::mat<4, 4, T> ToGlm(const vTMatrix44<T>& matrix) {
  return glm::make_mat4(matrix.m);
}

template <class T>
vTMatrix44<T> FromGlm(const glm::mat<4, 4, T>& matrix) {
  vTMatrix44<T> result;
  std::memcpy(result.m, &matrix, sizeof result.m);
  return result;
}

}  // namespace

template <class T>
vTMatrix44<T> vTMatrix44<T>::Rotation(const vTVec3<T>& axis, T radians) {
  return FromGlm(glm::rotate(glm::mat<4, 4, T>(1), radians, glm::vec<3, T>(axis.x, axis.y, axis.z)));
}

template <class T>
void vTMatrix44<T>::MultiplyAB(vTMatrix44& result, const vTMatrix44& a, const vTMatrix44& b) {
  // GLM's product applies its right factor first, hence `b` before `a`. Both are copied before
  // `result` is written, so it may be either.
  result = FromGlm(ToGlm(a) * ToGlm(b));
}

template <class T>
T vTMatrix44<T>::Determinant() const {
  return glm::determinant(ToGlm(*this));
}

template <class T>
vTMatrix44<T> vTMatrix44<T>::Inverse() const {
  vTMatrix44 inverse;
  // The returned flag can be dropped, since failure has already filled `inverse` with infinity.
  TryComputeInverse(*this, inverse);
  return inverse;
}

template <class T>
bool TryComputeInverse(const vTMatrix44<T>& matrix, vTMatrix44<T>& inverse) {
  // The bound is absolute, so scale counts: Scaling by 1e-11 on each axis has determinant 1e-33
  // and is taken as singular.
  if (std::abs(matrix.Determinant()) <= vTConstants<T>::kZeroTolerance) {
    std::ranges::fill(inverse.m, std::numeric_limits<T>::infinity());
    return false;
  }
  inverse = FromGlm(glm::inverse(ToGlm(matrix)));
  return true;
}

// The template bodies are visible only here, so other sources link against these float and double
// instances.
template struct vTMatrix44<float>;
template struct vTMatrix44<double>;
template bool TryComputeInverse(const vMatrix44f&, vMatrix44f&);
template bool TryComputeInverse(const vMatrix44d&, vMatrix44d&);

}  // namespace ZUN
