/*
 * Derives light, shadow and voxel-grid values from the rendering options, in part together with
 * the camera. Most functions return one value for `Evaluate` to store, while `WriteChannels`
 * writes to the destination itself because its length follows the light list. The voxel functions
 * all work from the two corners of the box, and `LookAlong` builds the orthographic cameras around
 * it.
 */
#include "effects/semantics/LightingSemantics.h"

#include "core/vMatrixFunctions.h"

using ZUN::vMatrix44d;
using ZUN::vMatrix44f;
using ZUN::vVec3d;

namespace semantics {
namespace {

/// An orthographic camera that just holds the voxel box, one unit in front of it.
struct AxisCamera {
  vMatrix44d view;
  vMatrix44d projection;
};

AxisCamera LookAlong(size_t axis, size_t upAxis, const vRenderingOptions& options) {
  const vVec3d size = options.voxelBoxMax - options.voxelBoxMin;
  const vVec3d centre = (options.voxelBoxMin + options.voxelBoxMax) / 2;
  vVec3d eye = centre, up;
  // Puts the eye one unit ahead of the box, so the near plane at 1 touches one face and the far
  // plane the other. For a box from 2 to 10 the eye is at 1, and the planes at distances 1 and 9
  // fall on 2 and 10.
  eye[axis] = options.voxelBoxMin[axis] - 1;
  up[upAxis] = 1;

  // The three axis numbers add up to 3, so axis 0 with up axis 2 leaves 1. The two arguments must
  // differ.
  const size_t sideAxis = 3 - axis - upAxis;
  const double halfWidth = size[sideAxis] / 2, halfHeight = size[upAxis] / 2;
  return {ComputeLookAtMatrix(eye, centre, up),
          ComputeOrthoMatrix(-halfWidth, halfWidth, -halfHeight, halfHeight, 1, size[axis] + 1)};
}

}  // namespace

void WriteChannels(const vRenderingOptions::LightList& lights, uint32_t arrayBytes, void* destination) {
  constexpr size_t kSlotSize = 16;
  // A slot counts if its four bytes fit: 36 bytes hold three lights, as 2 * 16 + 4 = 36. A null
  // light leaves its slot untouched, and later lights keep their own slots.
  for (size_t i = 0; i < lights.Count() && i * kSlotSize + sizeof(uint32_t) <= arrayBytes; ++i)
    if (lights[i]) Write(destination, uint32_t{lights[i]->GetLightedChannels()}, i * kSlotSize);
}

// Passes from view space through the world into the first shadow view and its projection.
vMatrix44d ObjectViewToLightProj(const vCamera& camera, const vRenderingOptions& options) {
  return InverseAffine(camera.GetViewMatrix()).Then(options.shadowViewMatrices[0]).Then(options.shadowProjMatrices[0]);
}

vMatrix44d LightProjMatrix(const vRenderingOptions& options) { return options.shadowProjMatrices[0]; }

vMatrix44d MultiShadowPassageMatrix(const vCamera& camera, const vRenderingOptions& options) {
  return camera.GetInvViewMatrix().Then(options.shadowPassageMatrix);
}

std::array<float, 4> LightNearFarDirRadius(const vRenderingOptions& options) { return options.lightNearFarDirRadius; }

std::array<float, vRenderingOptions::kMaxCascades> CascadedPlanes(const vRenderingOptions& options) {
  return options.cascadeFarDistances;
}

uint32_t CloudShadow(const vRenderingOptions& options) { return options.cloudShadow; }

std::array<vMatrix44f, 3> VoxelTransfoViewToViewProj(const vRenderingOptions& options) {
  enum Axis { kX, kY, kZ };
  // The view along z cannot have z as its up direction, so it takes y.
  const AxisCamera x = LookAlong(kX, kZ, options), y = LookAlong(kY, kZ, options), z = LookAlong(kZ, kY, options);
  const vMatrix44d toWorld = InverseAffine(x.view);
  // The input is already in the x view, so the first matrix is a projection alone; the others go
  // back through the world first.
  return {vMatrix44f(x.projection), vMatrix44f(toWorld.Then(y.view).Then(y.projection)),
          vMatrix44f(toWorld.Then(z.view).Then(z.projection))};
}

// The scale has to come before the translation, or the box's minimum would be scaled too. In this
// order (0, 0, 0) lands on the minimum corner and (1, 1, 1) on the maximum, before the view is
// applied.
vMatrix44d VoxelTransfoVoxelToView(const vCamera& camera, const vRenderingOptions& options) {
  return vMatrix44d::Scaling(options.voxelBoxMax - options.voxelBoxMin)
      .Then(vMatrix44d::Translation(options.voxelBoxMin))
      .Then(camera.GetViewMatrix());
}

// A box that is flat along one axis has no inverse, and `InverseAffine` then fills the matrix with
// infinity.
vMatrix44d VoxelTransfoViewToVoxel(const vCamera& camera, const vRenderingOptions& options) {
  return InverseAffine(VoxelTransfoVoxelToView(camera, options));
}

// The width is the extent along x; the other two extents are not passed on.
ZUN::vVec4f ViewVoxelBoundingBox(const vCamera& camera, const vRenderingOptions& options) {
  return ZUN::vVec4f(ZUN::vVec4d(camera.GetViewMatrix().TransformPoint(options.voxelBoxMin),
                                 options.voxelBoxMax.x - options.voxelBoxMin.x));
}

}  // namespace semantics
