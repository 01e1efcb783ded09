#pragma once

#include <optional>

#include "graphics/vHeadset.h"
#include "graphics/vPassThroughContext.h"

/// Where the headset's tracking space lies in the world. Views must have no scale, so it is taken out of the matrix and
/// applied to the distances that the headset reports.
class TrackingSpace {
 public:
  /// A matrix that mirrors or is singular keeps its scale.
  explicit TrackingSpace(const ZUN::vMatrix44d& trackingToWorld);

  const ZUN::vMatrix44d& GetUnscaledMatrix() const { return m_toWorld; }
  /// World to eye; nothing when there is no such matrix of finite numbers.
  std::optional<ZUN::vMatrix44d> ComputeView(const VOVR::vOVRTransform& transform) const;

 private:
  ZUN::vMatrix44d m_toWorld;
  double m_scale;
};

/// Sets the view of a set, and the two matrices that derive from it.
void SetView(vPassThroughContext::MatrixSet& set, const ZUN::vMatrix44d& view);
