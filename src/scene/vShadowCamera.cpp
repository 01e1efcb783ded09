/*
 * Works out the view, projection and culling frustum of the camera that renders a light's shadow
 * map. ComputeCamera turns away unusable input, finds a sphere around the scene or cascade,
 * derives the view from the light, and last the projection, which for a directional light is
 * measured in that view. Directional lights get an orthographic box, which cascades narrow to a
 * slice of the viewing camera's frustum; spot and point lights get a perspective. The rendering
 * options are written as well as read: cascade far distances and shadow extents come back through
 * them.
 */
#include "scene/vShadowCamera.h"

#include <algorithm>
#include <cfloat>

#include "kernel/vAssert.h"
#include "scene/vLight.h"
#include "scene/vRenderingOptions.h"

using ZUN::vMatrix44d;
using ZUN::vVec3d;

namespace {

using FitMode = vRenderingOptions::CascadeFitMode;

constexpr double kSphereMargin = 1.01;
constexpr double kMinBoxExtent = 1e-5;
/// The nearest that a spot or point light's shadow map begins.
constexpr double kMinNearDistance = 1;
/// Just under a right angle. Hosts' shaders are written against this value.
constexpr double kCubeFaceFieldOfView = 1.57;

struct CubeFace {
  vVec3d forward, up;
};
// Indexed by faceIndex, in cube map order: +X, -X, +Y, -Y, +Z, -Z. The Y faces take Z as up, since
// up must not be parallel to forward.
constexpr std::array<CubeFace, 6> kCubeFaces = {{{{1, 0, 0}, {0, -1, 0}},
                                                 {{-1, 0, 0}, {0, -1, 0}},
                                                 {{0, 1, 0}, {0, 0, 1}},
                                                 {{0, -1, 0}, {0, 0, -1}},
                                                 {{0, 0, 1}, {0, -1, 0}},
                                                 {{0, 0, -1}, {0, -1, 0}}}};

enum Axis : size_t { kX, kY, kDepth };

/// A box in the shadow camera's view space, with z as the distance in front of the camera.
struct Bounds {
  vVec3d min, max;
};

// A look-at matrix breaks down when up is parallel to forward, so directions within about 8
// degrees of the z axis use y instead. The input must have unit length for the comparison to hold.
vVec3d ChooseUp(const vVec3d& unitForward) {
  constexpr double kNearlyVertical = 0.99;
  return std::abs(unitForward.z) < kNearlyVertical ? vVec3d::kAxisZ : vVec3d::kAxisY;
}

Bounds GetBounds(const vCamera::Corners& corners, const vMatrix44d& view) {
  Bounds bounds = {{DBL_MAX, DBL_MAX, DBL_MAX}, {-DBL_MAX, -DBL_MAX, -DBL_MAX}};
  for (const ZUN::vVec4d& corner : corners) {
    vVec3d point = view.Transform(corner).XYZ();
    // The view looks along negative z, so the sign is turned to give distances: a corner at z = -5
    // is 5 in front.
    point.z = -point.z;
    bounds = {Min(bounds.min, point), Max(bounds.max, point)};
  }
  return bounds;
}

vCamera::Corners GetBoxCorners(const vVec3d& a, const vVec3d& b) {
  vCamera::Corners corners;
  // Bits 0, 1 and 2 of i pick x, y and z from a when set and from b when clear: corner 5 is (a.x,
  // b.y, a.z).
  for (size_t i = 0; i < corners.size(); ++i) corners[i] = {i & 1 ? a.x : b.x, i & 2 ? a.y : b.y, i & 4 ? a.z : b.z, 1};
  return corners;
}

/// The distance between opposite corners of a slice, which does not change as the viewing camera turns.
double GetSliceDiameter(const vCamera::Corners& corners) {
  const vVec3d nearCorner = corners[0].XYZ(), farCorner = corners[4].XYZ();
  const vVec3d normal = (nearCorner - corners[1].XYZ()).Cross(nearCorner - corners[2].XYZ()).Normalized();
  // Moves the far corner straight back onto the near plane, so the result is the diagonal of a box
  // as wide as the far end and as deep as the slice: 6 by 8 with a depth of 24 gives 26.
  const vVec3d onNearPlane = farCorner - normal * (farCorner - nearCorner).Dot(normal);
  return (onNearPlane - corners[6].XYZ()).Length();
}

/// Gives the map the size of the slice's diameter and puts its edges on whole texels, so that shadows do not shimmer.
void Stabilize(Bounds& bounds, const Bounds& slice, double diameter, uint32_t resolution) {
  const double texel = diameter / resolution;
  for (const Axis axis : {kX, kY}) {
    // With a diameter of 512 and 1024 texels, a texel is 0.5. A slice from 100.3 to 600.3 is
    // padded by 6 on both sides to 94.3 and 606.3, then rounded down to 94 and 606, which keeps
    // the width at 512.
    const double padding = (diameter - (slice.max[axis] - slice.min[axis])) / 2;
    bounds.min[axis] = std::floor((slice.min[axis] - padding) / texel) * texel;
    bounds.max[axis] = std::floor((slice.max[axis] + padding) / texel) * texel;
  }
}

void Intersect(Bounds& bounds, const Bounds& slice, std::initializer_list<Axis> axes) {
  for (const Axis axis : axes) {
    bounds.min[axis] = std::max(bounds.min[axis], slice.min[axis]);
    bounds.max[axis] = std::min(bounds.max[axis], slice.max[axis]);
  }
}

}  // namespace

struct vShadowCamera::Projection {
  Matrix matrix = Matrix::kIdentity;
  double near = 0;
  double far = 0;

  static Projection Perspective(double fieldOfView, double near, double far) {
    Projection projection = {.near = near, .far = far};
    ComputePerspectiveMatrix(projection.matrix, fieldOfView, 1, near, far);
    return projection;
  }
};

// The inputs of one ComputeCamera call, held by reference, so it must not outlive them. Its const
// methods can still write to the options.
struct vShadowCamera::ComputeSceneData {
  enum class Mode { Sphere, SceneBox, SubFrustum };

  const vLight& light;
  const vCamera& viewingCamera;
  vRenderingOptions& options;
  const ShadowParameters& parameters;

  bool IsCascaded() const { return light.GetShadowType() == vLight::EShadowType::Cascaded; }
  bool FitsCascadeDepth() const {
    return options.cascadeFitMode == FitMode::Cascade || options.cascadeFitMode == FitMode::WidenedCascade;
  }
  // Fitting the depth to cascades takes precedence over the scene box, but has effect here just
  // for a light with cascaded shadows.
  Mode GetMode() const {
    if (IsCascaded() && FitsCascadeDepth()) return Mode::SubFrustum;
    return options.useSceneBox ? Mode::SceneBox : Mode::Sphere;
  }

  // A cascade count of 0 passes and is treated as one cascade. When the scene box is in use, one
  // of 10 by 10 by 0 fails.
  bool IsUsable() const {
    constexpr uint32_t kMaxCascades = vRenderingOptions::kMaxCascades;
    if (parameters.sceneRadius == 0) return false;
    if (parameters.cascadeCount > kMaxCascades || parameters.cascadeIndex >= kMaxCascades) return false;
    if (light.GetLightType() == vLight::EType::Point && parameters.faceIndex >= kCubeFaces.size()) return false;
    const vVec3d extent = options.sceneBoxMax - options.sceneBoxMin;
    return GetMode() != Mode::SceneBox ||
           std::min({std::abs(extent.x), std::abs(extent.y), std::abs(extent.z)}) > kMinBoxExtent;
  }

  /// Returns the slice's far distance.
  float ComputeSlice(vCamera::Corners& corners, uint32_t index, uint32_t count,
                     const vCamera::SplitDistances& distances) const {
    return viewingCamera.ComputeFrustumSplitPointsInWorldSpace(corners, index, count, options.cascadeSplitMethod,
                                                               options.cascadeSplitBlend, distances,
                                                               options.maxShadowDistance);
  }

  /// What the viewing camera sees of this cascade.
  vCamera::Corners ComputeCascadeCorners() const {
    vCamera::Corners corners;
    if (parameters.cascadeCount <= 1) {
      viewingCamera.ComputeFrustumPointsInWorldSpace(corners);
      return corners;
    }
    vCamera::SplitDistances distances = {};
    std::ranges::copy(options.cascadeSplitDistances, distances.begin());
    options.cascadeFarDistances[parameters.cascadeIndex] =
        ComputeSlice(corners, parameters.cascadeIndex, parameters.cascadeCount, distances);
    return corners;
  }

  void FitToCascade(Bounds& bounds, const Matrix& view) const {
    const vCamera::Corners corners = ComputeCascadeCorners();
    const Bounds slice = GetBounds(corners, view);
    if (options.stabilizeCascades && parameters.resolution > 0)
      Stabilize(bounds, slice, GetSliceDiameter(corners), parameters.resolution);
    else
      Intersect(bounds, slice, {kX, kY});

    // Otherwise the depth stays that of the scene, so that casters outside the slice still reach
    // the map.
    if (FitsCascadeDepth()) Intersect(bounds, slice, {kDepth});
    if (options.cascadeFitMode == FitMode::WidenedCascade) {
      // The extension is a share of the depth, added at both ends: 0.5 on a range of 10 to 30
      // gives 0 to 40.
      const double extension = options.cascadeDepthExtensions[parameters.cascadeIndex] * (bounds.max.z - bounds.min.z);
      bounds.min.z -= extension;
      bounds.max.z += extension;
    }
  }
};

vShadowCamera::ShadowCameraInfo vShadowCamera::ComputeCamera(const vLight& light, const vCamera& viewingCamera,
                                                             vRenderingOptions& options,
                                                             const ShadowParameters& parameters,
                                                             vCamera* shadowCamera) {
  const ZUN::vRefPtr<vCamera> camera = shadowCamera ? shadowCamera : vCamera::CreateInstance();
  if (!camera) {
    ZUN::ReportNullPointer("shadowCamera.Ptr()", __FILE__, __LINE__);
    return {};
  }
  const ComputeSceneData data = {light, viewingCamera, options, parameters};
  if (!data.IsUsable()) return {camera};

  const Sphere scene = _ComputeSceneSize(data);
  Matrix view;
  Projection projection;
  switch (light.GetLightType()) {
    case vLight::EType::Directional:
      view = _ComputeViewMatrixDirectional(light, scene);
      projection = _ComputeProjMatrixDirectional(data, scene, view);
      break;
    case vLight::EType::Spot:
      view = _ComputeViewMatrixSpot(light);
      projection = _ComputeProjMatrixSpot(light, scene);
      break;
    case vLight::EType::Point:
      view = _ComputeViewMatrixPoint(light, parameters.faceIndex);
      projection = _ComputeProjMatrixPoint(light, scene);
      break;
    default: return {camera, 0, FLT_MAX};
  }

  camera->SetViewAndProjMatrix(view, projection.matrix);
  ZUN::vTFrustum<double> frustum;
  // The planes come from the combined matrix, so the view and projection must be set first.
  ComputeFrustumPlanes(frustum, camera->GetViewProjMatrix());
  camera->SetFrustumForCulling(frustum);
  return {camera, projection.near, projection.far};
}

vShadowCamera::Sphere vShadowCamera::_ComputeSceneSize(const ComputeSceneData& data) {
  if (data.GetMode() == ComputeSceneData::Mode::SubFrustum) return _ComputeSplit(data);
  if (data.GetMode() == ComputeSceneData::Mode::Sphere)
    return {vVec3d(data.parameters.sceneCenter), data.parameters.sceneRadius * kSphereMargin};
  // The sphere around the box: from (0, 0, 0) to (2, 4, 4), half the diagonal is (1, 2, 2) and the
  // radius 3.
  const vVec3d halfDiagonal = (data.options.sceneBoxMax - data.options.sceneBoxMin) * 0.5;
  return {data.options.sceneBoxMin + halfDiagonal, halfDiagonal.Length()};
}

// Cuts every cascade in two. The sphere is centred where the halves meet and reaches the far corners.
vShadowCamera::Sphere vShadowCamera::_ComputeSplit(const ComputeSceneData& data) {
  vCamera::SplitDistances halves;
  float start = 0;
  auto half = halves.begin();
  // Split distances of 10 and 30 become 5, 10, 20 and 30.
  for (float end : data.options.cascadeSplitDistances) {
    *half++ = (start + end) / 2;
    *half++ = start = end;
  }
  vCamera::Corners corners;
  // Cascade i owns halves 2i and 2i + 1. The farther one is asked for, as its near corners lie
  // where the halves meet.
  data.ComputeSlice(corners, 2 * data.parameters.cascadeIndex + 1, 2 * std::max(data.parameters.cascadeCount, 1u),
                    halves);
  const vVec3d center = (corners[0].XYZ() + corners[2].XYZ()) * 0.5;
  return {center, (corners[4].XYZ() - center).Length()};
}

vMatrix44d vShadowCamera::_ComputeViewMatrixDirectional(const vLight& light, const Sphere& scene) {
  const vVec3d forward = vVec3d(light.GetDirection()).Normalized();
  return ComputeLookAtMatrix(scene.center, scene.center + forward * scene.radius, ChooseUp(forward));
}

vMatrix44d vShadowCamera::_ComputeViewMatrixSpot(const vLight& light) {
  // A spot light's stored direction points back against its beam, so it is negated here and in
  // _ComputeProjMatrixSpot; a directional light's is used as it is.
  const vVec3d forward = -vVec3d(light.GetDirection());
  return ComputeLookAtMatrix(light.GetPosition(), light.GetPosition() + forward, ChooseUp(forward.Normalized()));
}

vMatrix44d vShadowCamera::_ComputeViewMatrixPoint(const vLight& light, uint32_t face) {
  return ComputeLookAtMatrix(light.GetPosition(), light.GetPosition() + kCubeFaces[face].forward, kCubeFaces[face].up);
}

// The camera stands at the scene's centre, so half the scene lies at negative distances.
vShadowCamera::Projection vShadowCamera::_ComputeProjMatrixDirectional(const ComputeSceneData& data,
                                                                       const Sphere& scene, const Matrix& view) {
  const vVec3d reach(scene.radius, scene.radius, scene.radius);
  Bounds bounds = {-reach, reach};
  if (data.GetMode() == ComputeSceneData::Mode::SceneBox)
    bounds = GetBounds(GetBoxCorners(data.options.sceneBoxMin, data.options.sceneBoxMax), view);
  if (data.IsCascaded()) data.FitToCascade(bounds, view);

  const auto& [min, max] = bounds;
  // Overwritten for each directional light or cascade, so read them before computing the next.
  data.options.shadowExtentRight = static_cast<float>(max.x);
  data.options.shadowExtentTop = static_cast<float>(max.y);
  return {ComputeOrthoMatrix(min.x, max.x, min.y, max.y, min.z, max.z), min.z, max.z};
}

vShadowCamera::Projection vShadowCamera::_ComputeProjMatrixSpot(const vLight& light, const Sphere& scene) {
  // The distance to the scene's centre along the beam, which needs a direction of unit length.
  // With a radius of 10, a centre 25 away gives a range of 15 to 35; one 5 away gives 1 to 15,
  // held by kMinNearDistance.
  const double toCenter = -(scene.center - light.GetPosition()).Dot(vVec3d(light.GetDirection()));
  return Projection::Perspective(2.0 * light.GetSpotOuterAngle(), std::max(kMinNearDistance, toCenter - scene.radius),
                                 toCenter + scene.radius);
}

vShadowCamera::Projection vShadowCamera::_ComputeProjMatrixPoint(const vLight& light, const Sphere& scene) {
  // The straight distance, whatever the direction, gives the six faces the same depth range.
  const double toCenter = (scene.center - light.GetPosition()).Length();
  return Projection::Perspective(kCubeFaceFieldOfView, kMinNearDistance, toCenter + scene.radius);
}
