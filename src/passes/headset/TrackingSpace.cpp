/*
 * Turns the poses that a headset reports into world-to-eye matrices without scale. The constructor
 * splits the scale off the tracking matrix once, ComputeView puts it back on the distances of each
 * pose, and SetView stores a view together with its derived matrices.
 */
#include "passes/headset/TrackingSpace.h"

#include <algorithm>
#include <cmath>

#include "core/vMatrixFunctions.h"

using ZUN::vMatrix44d;

namespace {

/// The affine matrix of `matrix`'s axes and translation, each times its factor.
vMatrix44d Scale(const vMatrix44d& matrix, double axes, double translation) {
  return {{matrix.GetRow(0).XYZ() * axes, 0},
          {matrix.GetRow(1).XYZ() * axes, 0},
          {matrix.GetRow(2).XYZ() * axes, 0},
          {matrix.GetTranslation() * translation, 1}};
}

}  // namespace

TrackingSpace::TrackingSpace(const vMatrix44d& trackingToWorld) {
  const double determinant =
      trackingToWorld.GetRow(0).XYZ().Dot(trackingToWorld.GetRow(1).XYZ().Cross(trackingToWorld.GetRow(2).XYZ()));
  // The determinant of a uniform scale is its cube: a scale of 2 gives 8, and the cube root gives
  // 2 back. The fallback of 1 keeps the division below finite.
  m_scale = determinant > 0 && std::isfinite(determinant) ? std::cbrt(determinant) : 1;
  m_toWorld = Scale(trackingToWorld, 1 / m_scale, 1);
}

std::optional<vMatrix44d> TrackingSpace::ComputeView(const VOVR::vOVRTransform& transform) const {
  vMatrix44d worldToHead;
  // Head to tracking space to world, then inverted. Only the translation is scaled: at a scale of
  // 2, a head 1.5 from the tracking origin lies 3 from it in the world.
  ComputeInverseAffine(Scale(transform.headPose, 1, m_scale).Then(m_toWorld), worldToHead);
  const vMatrix44d view = worldToHead.Then(Scale(transform.eyeTransform, 1, m_scale));
  if (!std::ranges::all_of(view.m, [](double value) { return std::isfinite(value); })) return std::nullopt;
  return view;
}

void SetView(vPassThroughContext::MatrixSet& set, const vMatrix44d& view) {
  set[vPassThroughContext::kView] = view;
  ComputeInverseAffine(view, set[vPassThroughContext::kViewInverse]);
  // Reads the inverse stored just above, so the order matters.
  set[vPassThroughContext::kViewInverseTranspose] = set[vPassThroughContext::kViewInverse].Transposed();
}
