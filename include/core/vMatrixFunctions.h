#pragma once

#include "kernel/vTMatrix44.h"

// The matrices of views and projections. A camera looks down its -z axis, and clip depth runs from -w at the near
// plane to w at the far one. Angles are in radians. An output may be the same object as an input.

/// A singular matrix gives its adjugate.
VRENDER_API void ComputeInverse(const ZUN::vMatrix44d& matrix, ZUN::vMatrix44d& inverse);
/// Ignores the last column. For a singular matrix, returns false and fills `inverse` with positive infinity.
VRENDER_API bool ComputeInverseAffine(const ZUN::vMatrix44d& matrix, ZUN::vMatrix44d& inverse);

/// `point * matrix`, without a division by w.
inline ZUN::vVec4d& TransformVec4(const ZUN::vMatrix44d& matrix, ZUN::vVec4d& result, const ZUN::vVec4d& point) {
  return result = matrix.Transform(point);
}

/// All zero when the eye is at the target or `up` is zero.
VRENDER_API ZUN::vMatrix44d ComputeLookAtMatrix(const ZUN::vVec3d& eye, const ZUN::vVec3d& target,
                                                const ZUN::vVec3d& up);
/// All zero for a flat box.
VRENDER_API ZUN::vMatrix44d ComputeOrthoMatrix(double left, double right, double bottom, double top, double near,
                                               double far);
/// Leaves `projection` alone when the depth range or the aspect ratio (width over height) is zero.
VRENDER_API void ComputePerspectiveMatrix(ZUN::vMatrix44d& projection, double verticalFieldOfView, double aspect,
                                          double near, double far);
