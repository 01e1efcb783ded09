/*
 * Inverts matrices and builds view and projection matrices that keep the translation in the last
 * row, as row vectors need. The projections look down the negative z axis and map depth to the
 * range from -1 to 1. Degenerate input is caught before a division by zero, and each function has
 * its own result for it.
 */
#include "core/vMatrixFunctions.h"

#include <algorithm>

using ZUN::vMatrix44d;
using ZUN::vVec3d;

namespace {

bool IsZero(double value) { return std::abs(value) <= ZUN::vTConstants<double>::kZeroTolerance; }

vMatrix44d ComputeAdjugate(const vMatrix44d& matrix) {
  // A cofactor is the determinant of the matrix with that element's row replaced by its unit vector.
  vMatrix44d adjugate;
  for (size_t row = 0; row < 4; ++row) {
    for (size_t column = 0; column < 4; ++column) {
      vMatrix44d replaced = matrix;
      replaced.SetRow(row, vMatrix44d::kIdentity.GetRow(column));
      // The indices are swapped because the adjugate is the transpose of the cofactor matrix.
      adjugate(column, row) = replaced.Determinant();
    }
  }
  return adjugate;
}

}  // namespace

void ComputeInverse(const vMatrix44d& matrix, vMatrix44d& inverse) {
  vMatrix44d result;
  // The adjugate is the inverse without the division by the determinant, so it exists for a
  // singular matrix too.
  inverse = ZUN::TryComputeInverse(matrix, result) ? result : ComputeAdjugate(matrix);
}

bool ComputeInverseAffine(const vMatrix44d& matrix, vMatrix44d& inverse) {
  const vVec3d x = matrix.GetRow(0).XYZ(), y = matrix.GetRow(1).XYZ(), z = matrix.GetRow(2).XYZ();
  const vVec3d translation = matrix.GetTranslation();
  const double determinant = x.Dot(y.Cross(z));
  if (IsZero(determinant)) {
    // A caller that ignores the result gets infinities here, not a stale matrix.
    std::ranges::fill(inverse.m, std::numeric_limits<double>::infinity());
    return false;
  }
  const double scale = 1 / determinant;
  // Each column has a dot product of 1 with its own row and 0 with the other two. For a scale of
  // (2, 4, 5) the determinant is 40, and a.x = 20 / 40 = 0.5.
  const vVec3d a = y.Cross(z) * scale, b = z.Cross(x) * scale, c = x.Cross(y) * scale;  // the inverse's columns
  inverse = {{a.x, b.x, c.x, 0},
             {a.y, b.y, c.y, 0},
             {a.z, b.z, c.z, 0},
             {-translation.Dot(a), -translation.Dot(b), -translation.Dot(c), 1}};
  return true;
}

vMatrix44d ComputeLookAtMatrix(const vVec3d& eye, const vVec3d& target, const vVec3d& up) {
  if (eye == target || up == vVec3d::kAxis0) return {};
  const vVec3d forward = (target - eye).Normalized();
  const vVec3d side = forward.Cross(up).Normalized();
  const vVec3d top = side.Cross(forward);
  // The rows are written for column vectors, with the translation last in each, and the transpose
  // turns them into this file's layout.
  return vMatrix44d({side, -side.Dot(eye)}, {top, -top.Dot(eye)}, {-forward, forward.Dot(eye)}, {0, 0, 0, 1})
      .Transposed();
}

vMatrix44d ComputeOrthoMatrix(double left, double right, double bottom, double top, double near, double far) {
  const double width = right - left, height = top - bottom, depth = far - near;
  if (IsZero(width) || IsZero(height) || IsZero(depth)) return {};
  // With near 1 and far 5, z = -1 gives 0.5 - 1.5 = -1, and z = -5 gives 2.5 - 1.5 = 1.
  return {{2 / width, 0, 0, 0},
          {0, 2 / height, 0, 0},
          {0, 0, -2 / depth, 0},
          {-(left + right) / width, -(bottom + top) / height, -(near + far) / depth, 1}};
}

void ComputePerspectiveMatrix(vMatrix44d& projection, double verticalFieldOfView, double aspect, double near,
                              double far) {
  const double depth = far - near;
  // The caller's matrix stays as it was if the depth range or the aspect is zero.
  if (IsZero(depth) || IsZero(aspect)) return;
  const double focalLength = std::cos(verticalFieldOfView / 2) / std::sin(verticalFieldOfView / 2);
  projection = {{focalLength / aspect, 0, 0, 0},
                {0, focalLength, 0, 0},
                {0, 0, -(near + far) / depth, -1},
                {0, 0, -2 * near * far / depth, 0}};
}
