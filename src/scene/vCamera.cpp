/*
 * Holds a camera's view and projection matrices and derives from them the combined matrix, the
 * inverse view, the projection type and the corners of the view frustum. The setters refresh the
 * derived members at once, so the frustum methods can read them directly. Near and far distances
 * are not stored but recovered from the projection matrix. The split method cuts that range into
 * slices and gives the corners of one slice in world space.
 */
#include "scene/vCamera.h"

#include <algorithm>
#include <new>

using ZUN::vMatrix44d;

namespace {

/// Takes a screen depth from 0 to 1 into the space that the offset matrix starts from.
constexpr vMatrix44d kScreenToClip = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.5, 0}, {0, 0, -0.5, 1}};

/// A cross-section of a frustum in view space.
struct Section {
  // View space looks down negative z, so a section at distance 5 has z = -5.
  double left, right, bottom, top, z;

  static Section Centered(double halfWidth, double halfHeight, double z) {
    return {-halfWidth, halfWidth, -halfHeight, halfHeight, z};
  }
};

struct DepthRange {
  double near, far;
};

// Solves the two depth elements for the planes. Near 1 and far 3 give (2,2) = -2 and (3,2) = -3:
// the ratio is -3 / -1 = 3, near is 2 * -3 / -6 = 1 and far is 3. The far plane must be finite,
// since (2,2) = -1 makes the divisor zero.
DepthRange GetPerspectiveRange(const vMatrix44d& projection) {
  const double farOverNear = (projection(2, 2) - 1) / (projection(2, 2) + 1);
  const double near = (farOverNear - 1) * projection(3, 2) / (-2 * farOverNear);
  return {near, near * farOverNear};
}

// Near 1 and far 5 give (2,2) = -0.5 and (3,2) = -1.5, so near is -0.5 / -0.5 = 1 and far is 1 + 4
// = 5.
DepthRange GetOrthographicRange(const vMatrix44d& projection) {
  const double near = (projection(3, 2) + 1) / projection(2, 2);
  return {near, near - 2 / projection(2, 2)};
}

// Elements (2,0) and (2,1) shift an off-centre frustum. With (0,0) = 2, (2,0) = 0.5 and distance
// 4, the half width is 2 and x runs from -1 to 3.
Section GetPerspectiveSection(const vMatrix44d& projection, double distance) {
  const double halfWidth = distance / projection(0, 0), halfHeight = distance / projection(1, 1);
  return {(projection(2, 0) - 1) * halfWidth, (projection(2, 0) + 1) * halfWidth, (projection(2, 1) - 1) * halfHeight,
          (projection(2, 1) + 1) * halfHeight, -distance};
}

// Corners 0 to 3 are the near section and 4 to 7 the far one, each in the order left bottom, left
// top, right top, right bottom.
vCamera::Corners TransformCorners(const Section& near, const Section& far, const vMatrix44d& matrix) {
  vCamera::Corners corners;
  auto corner = corners.begin();
  for (const Section& section : {near, far}) {
    *corner++ = matrix.Transform({section.left, section.bottom, section.z, 1});
    *corner++ = matrix.Transform({section.left, section.top, section.z, 1});
    *corner++ = matrix.Transform({section.right, section.top, section.z, 1});
    *corner++ = matrix.Transform({section.right, section.bottom, section.z, 1});
  }
  return corners;
}

}  // namespace

void ComputeSplitDistances(uint32_t splitIndex, uint32_t splitCount, vCamera::ESplitMethod method, double near,
                           double far, float blend, const vCamera::SplitDistances& distances, double* splitNear,
                           double* splitFar) {
  // Split i runs from boundary i to i + 1, so neighbours meet without a gap. Halfway between 1 and
  // 100, uniform gives 50.5, logarithmic 10 and an even blend 30.25.
  const auto boundary = [&](uint32_t index) {
    const double fraction = static_cast<double>(index) / splitCount;
    const double uniform = near + fraction * (far - near);
    const double logarithmic = near * std::pow(far / near, fraction);
    switch (method) {
      case vCamera::ESplitMethod::Uniform: return uniform;
      case vCamera::ESplitMethod::Logarithmic: return logarithmic;
      case vCamera::ESplitMethod::Blended: return (1.0 - blend) * uniform + blend * logarithmic;
      case vCamera::ESplitMethod::Explicit:
        if (index == 0) return near;
        // Explicit distances count from the near plane: near 1 with {10, 30} and 3 splits gives 1,
        // 11, 31 and far. Missing entries fall back to far.
        return index >= splitCount || index > distances.size() ? far : near + distances[index - 1];
    }
    return 0.0;
  };
  *splitNear = boundary(splitIndex);
  *splitFar = boundary(splitIndex + 1);
}

vCamera::vCamera() : m_screenSpaceOffset(kScreenToClip) {}

vCamera::~vCamera() = default;

vCamera* vCamera::CreateInstance() { return new (std::nothrow) vCamera; }

void vCamera::SetViewMatrix(const Matrix& view) {
  m_view = view;
  m_viewProjection = m_view.Then(m_projection);
  ComputeInverseAffine(m_view, m_inverseView);
}

void vCamera::SetProjMatrix(const Matrix& projection) {
  m_projection = projection;
  m_viewProjection = m_view.Then(m_projection);
  _SetProjectionType(m_projection);
}

void vCamera::SetViewAndProjMatrix(const Matrix& view, const Matrix& projection) {
  // The combined matrix is right only after the second call, when both new matrices are in place.
  SetProjMatrix(projection);
  SetViewMatrix(view);
}

// Leaves m_viewProjection on the other projection, but does set the projection type; the later of
// the two setters decides it.
void vCamera::SetUnjitteredProjMatrix(const Matrix& projection) {
  m_unjitteredProjection = projection;
  _SetProjectionType(projection);
}

void vCamera::_SetProjectionType(const Matrix& projection) {
  // Element (2,3) feeds depth into w, which a perspective divide needs and an orthographic matrix
  // leaves at zero.
  const bool dividesByDepth = std::abs(projection(2, 3)) > ZUN::vTConstants<double>::kZeroTolerance;
  m_projectionType = dividesByDepth ? EProjectionType::Perspective : EProjectionType::Orthographic;
}

void vCamera::GetSag(float& first, float& second) const {
  first = m_sag.x;
  second = m_sag.y;
}

void vCamera::GetRenderSAG(float& a, float& b) const {
  a = m_sag.y;
  // The order is swapped against GetSag(): a sag of (3, 0.2) gives a = 0.2 and b = 3 * 0.5 - 1 =
  // 0.5.
  b = m_sag.x * 0.5f - 1;
}

void vCamera::SetReplaceCameraOverride(uint32_t left, uint32_t right) {
  m_leftReplaceIndex = left;
  m_rightReplaceIndex = right;
}

void vCamera::GetReplaceCameraIndex(uint32_t& left, uint32_t& right) const {
  left = m_leftReplaceIndex;
  right = m_rightReplaceIndex;
}

void vCamera::CopyViewFrom(const vCamera* other, bool applyViewOffset) {
  if (!other) return;
  m_view = applyViewOffset ? m_viewOffset.Then(other->m_view) : other->m_view;
  m_projection = other->m_projection;
  m_unjitteredProjection = other->m_unjitteredProjection;
  m_viewProjection = other->m_viewProjection;
  m_inverseView = other->m_inverseView;
  m_cullingFrustum = other->m_cullingFrustum;
  // Comes last because it reads the m_viewProjection copied above.
  ComputeScreenSpaceOffsetMatrix(other);
}

void vCamera::ComputeScreenSpaceOffsetMatrix(const vCamera* reference) {
  if (!reference) return;
  Matrix referenceToWorld;
  ComputeInverse(reference->m_viewProjection, referenceToWorld);
  // Goes from screen to the reference's clip space, to the world, then to this camera's clip
  // space. If both cameras have the same combined matrix, kScreenToClip remains, apart from
  // rounding.
  m_screenSpaceOffset = kScreenToClip.Then(referenceToWorld.Then(m_viewProjection));
}

void vCamera::ComputeFrustumPointsInWorldSpace(Corners& points) const {
  if (_IsOrthographic()) {
    Matrix clipToView;
    ComputeInverseAffine(m_projection, clipToView);
    // An orthographic projection is affine, so the corners of the clip cube, z from -1 to 1, can
    // be taken straight back to the world.
    points = TransformCorners(Section::Centered(1, 1, -1), Section::Centered(1, 1, 1), clipToView.Then(m_inverseView));
    return;
  }
  // The affine inverse cannot undo a perspective divide, so these corners are built in view space
  // from the recovered distances.
  const auto [near, far] = GetPerspectiveRange(m_projection);
  points = TransformCorners(GetPerspectiveSection(m_projection, near), GetPerspectiveSection(m_projection, far),
                            m_inverseView);
}

float vCamera::ComputeFrustumSplitPointsInWorldSpace(Corners& points, uint32_t splitIndex, uint32_t splitCount,
                                                     ESplitMethod method, float blend, const SplitDistances& distances,
                                                     float maxDistance) const {
  const DepthRange range = _IsOrthographic() ? GetOrthographicRange(m_projection) : GetPerspectiveRange(m_projection);
  DepthRange slice;
  // An orthographic camera is split uniformly whatever `method` says. maxDistance can shorten the
  // range but not extend it.
  ComputeSplitDistances(splitIndex, splitCount, _IsOrthographic() ? ESplitMethod::Uniform : method, range.near,
                        std::min<double>(range.far, maxDistance), blend, distances, &slice.near, &slice.far);
  const auto sectionAt = [&](double distance) {
    // With (0,0) = 2 the half width at distance 10 is 5 in perspective, but 0.5 at any distance
    // when orthographic.
    const double spread = _IsOrthographic() ? 1 : distance;
    return Section::Centered(spread / m_projection(0, 0), spread / m_projection(1, 1), -distance);
  };
  points = TransformCorners(sectionAt(slice.near), sectionAt(slice.far), m_inverseView);
  return static_cast<float>(slice.far);
}
