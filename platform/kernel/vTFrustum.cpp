/*
 * Reads six clip planes off a matrix's columns and scales each to a unit normal.
 */
#include "kernel/vTFrustum.h"

namespace ZUN {

void NormalizePlane(vVec4d& plane) {
  const double squaredLength = plane.XYZ().SquaredLength();
  if (squaredLength <= vTConstants<double>::kZeroTolerance)
    plane.w /= squaredLength;
  else
    plane = plane * (1 / std::sqrt(squaredLength));
}

void ComputeFrustumPlanes(vTFrustum<double>& frustum, const vMatrix44d& matrix) {
  const vVec4d x = matrix.GetColumn(0), y = matrix.GetColumn(1), z = matrix.GetColumn(2), w = matrix.GetColumn(3);
  // In the order of Side. Clip x is p dot column 0, so -w <= x becomes p dot (w + x) >= 0.
  frustum.planes = {w + z, w - z, w + x, w - x, w + y, w - y};
  for (vVec4d& plane : frustum.planes) NormalizePlane(plane);
}

}  // namespace ZUN
