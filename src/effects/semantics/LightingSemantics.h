#pragma once

#include <array>

#include "effects/semantics/Evaluator.h"

/// The values that the rendering options supply: light channels, shadows and the voxel grid.
namespace semantics {

/// One channel word for each light, in the slots of a shader's array; lights past its end are left out.
void WriteChannels(const vRenderingOptions::LightList& lights, uint32_t arrayBytes, void* destination);

template <vRenderingOptions::LightList vRenderingOptions::*list>
void WriteChannels(const vSemanticContext& context, void* destination) {
  if (destination && context.renderingOptions)
    WriteChannels(context.renderingOptions->*list, context.destinationSize, destination);
}

ZUN::vMatrix44d ObjectViewToLightProj(const vCamera& camera, const vRenderingOptions& options);
ZUN::vMatrix44d LightProjMatrix(const vRenderingOptions& options);
ZUN::vMatrix44d MultiShadowPassageMatrix(const vCamera& camera, const vRenderingOptions& options);
std::array<float, 4> LightNearFarDirRadius(const vRenderingOptions& options);
std::array<float, vRenderingOptions::kMaxCascades> CascadedPlanes(const vRenderingOptions& options);
uint32_t CloudShadow(const vRenderingOptions& options);

/// From the view along the voxel box's x axis to the clip spaces of the views along x, y and z.
std::array<ZUN::vMatrix44f, 3> VoxelTransfoViewToViewProj(const vRenderingOptions& options);
/// Voxel space is the unit cube.
ZUN::vMatrix44d VoxelTransfoVoxelToView(const vCamera& camera, const vRenderingOptions& options);
ZUN::vMatrix44d VoxelTransfoViewToVoxel(const vCamera& camera, const vRenderingOptions& options);
/// The box's minimum in view space, and its width.
ZUN::vVec4f ViewVoxelBoundingBox(const vCamera& camera, const vRenderingOptions& options);

}  // namespace semantics
