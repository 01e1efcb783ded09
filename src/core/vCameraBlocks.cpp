/*
 * Derives depth terms, frustum planes and the view rectangle from a projection matrix. The
 * constructor extracts the planes in double precision and reads the near and far distances from
 * them. The other methods compute from that state and narrow to float only in their results.
 */
#include "vCameraBlocks.h"

#include <algorithm>
#include <cmath>

using Frustum = ZUN::vTFrustum<double>;
using ZUN::vVec3d;
using ZUN::vVec3f;
using ZUN::vVec4d;
using ZUN::vVec4f;

vProjectionTerms::vProjectionTerms(const ZUN::vMatrix44d& projection)
    : m_isPerspective(std::abs(projection(2, 3)) > ZUN::vTConstants<double>::kZeroTolerance) {
  ZUN::ComputeFrustumPlanes(m_frustum, projection);
  m_near = -m_frustum.planes[Frustum::kNear].w;
  m_far = m_frustum.planes[Frustum::kFar].w;
}

vVec3f vProjectionTerms::ComputeNearFarLogFactor() const {
  return vVec3f(vVec3d(m_near, m_far, m_far / m_near > 0 ? 1 / std::log(m_far / m_near) : 0));
}

vVec4f vProjectionTerms::ComputeNearFarExtended() const {
  if (!m_isPerspective) return vVec4f(vVec4d(m_near, m_far, m_near - m_far, -m_near));
  // With near 2 and far 10, the last two terms are 10 / 8 = 1.25 and 20 / 8 = 2.5.
  return vVec4f(vVec4d(m_near, m_far, m_far / (m_far - m_near), m_near * m_far / (m_far - m_near)));
}

vVec3f vProjectionTerms::ComputeNearFarLogZ() const {
  if (m_near == 0) return {};
  const double logarithm = std::log(m_far / m_near);
  return vVec3f(vVec3d(1 / m_near, logarithm, logarithm != 0 ? 1 / logarithm : 0));
}

vVec4f vProjectionTerms::ComputeRectangle(double near) const {
  const auto edge = [&](Frustum::Side side, size_t axis) {
    const vVec4d& plane = m_frustum.planes[side];
    // Solves the side plane's equation for one axis at z = -near, with the other axis at 0.
    return (near * plane.z - plane.w) / plane[axis];
  };
  const double left = edge(Frustum::kLeft, 0), bottom = edge(Frustum::kBottom, 1);
  return vVec4f(vVec4d(left, bottom, edge(Frustum::kRight, 0) - left, edge(Frustum::kTop, 1) - bottom));
}

std::array<vVec4f, Frustum::kSideCount> vProjectionTerms::GetPlanes() const {
  std::array<vVec4f, Frustum::kSideCount> planes;
  std::ranges::transform(m_frustum.planes, planes.begin(), [](const vVec4d& plane) { return vVec4f(plane); });
  return planes;
}
