#pragma once

#include <array>
#include <cstdint>

#include "kernel/vArray.h"
#include "kernel/vSmartPtr.h"
#include "kernel/vTMatrix44.h"
#include "kernel/vTVec.h"
#include "scene/vCamera.h"
#include "scene/vLight.h"

class vSinglePassStereoCB;

/// What the semantics and the shadow cameras know about a view besides its camera.
///
/// The host owns it and keeps it alive while a frame uses it, usually as the base of its `vRequestOptions`.
/// Members are the host's to fill unless they say who writes them.
struct vRenderingOptions {
  using LightList = vArray<ZUN::vSmartPtr<vLight>>;
  using Matrix = ZUN::vTMatrix44<double>;

  static constexpr uint32_t kMaxCascades = 8;
  static constexpr uint32_t kMaxShadowMaps = 8;
  /// `stereoMode` of a request that draws both eyes in one pass.
  static constexpr uint32_t kSinglePassStereo = 2;

  /// The depth range that the projection of a shadow cascade covers.
  enum class CascadeFitMode : uint32_t {
    Scene = 0,
    Cascade = 1,
    WidenedCascade = 2,  ///< the cascade's depth plus `cascadeDepthExtensions`
  };

  // Lights, in the order in which the shaders' light arrays hold them.
  LightList lightList0;  ///< point lights
  LightList lightList1;  ///< directional lights
  LightList lightList2;  ///< spot lights
  LightList lightList3;  ///< profile lights
  LightList lightList4;  ///< area lights

  // Written by the shadow-map pass.
  uint32_t shadowCascadeCount = 0;
  std::array<Matrix, kMaxShadowMaps> shadowViewMatrices{};
  std::array<Matrix, kMaxShadowMaps + 1> shadowProjMatrices{};
  std::array<ZUN::vTMatrix44<float>, kMaxCascades> cascadeProjMatrices{};

  Matrix shadowPassageMatrix{};                  ///< world space to shadow space, for "MultiShadowPassageMatrix"
  std::array<float, 4> lightNearFarDirRadius{};  ///< the value of "LightNearFarDirRadius"
  uint32_t cloudShadow = 0;                      ///< the value of "CloudShadow"

  // Read by the shadow cameras.
  ZUN::vTVec3<double> sceneBoxMin{};
  ZUN::vTVec3<double> sceneBoxMax{};
  float cascadeSplitBlend = 0.5f;  ///< weight of the logarithmic split in the blended method
  float maxShadowDistance = 3.4e38f;
  vCamera::ESplitMethod cascadeSplitMethod{};
  CascadeFitMode cascadeFitMode = CascadeFitMode::Scene;
  std::array<float, kMaxCascades> cascadeDepthExtensions{};  ///< as fractions of the cascade's depth, on each side
  std::array<float, kMaxCascades> cascadeSplitDistances{};   ///< of the explicit method, from the near plane
  bool stabilizeCascades = false;                            ///< snap cascades to whole texels
  bool useSceneBox = false;                                  ///< fit directional shadows to the box, not the sphere

  // Written by the shadow cameras.
  float shadowExtentRight = 0.0f;
  float shadowExtentTop = 0.0f;
  std::array<float, kMaxCascades> cascadeFarDistances{};  ///< the value of "CascadedPlanes"

  /// The world-space box that the voxel semantics map onto the unit cube.
  ZUN::vTVec3<double> voxelBoxMin{};
  ZUN::vTVec3<double> voxelBoxMax{};

  vSinglePassStereoCB* singlePassStereo = nullptr;  ///< the host's block, which the headset pose pass updates
  uint32_t stereoMode = 0;

  /// Last frame's view matrices: mono, left eye, right eye.
  std::array<Matrix, 3> previousViewMatrices{};
};
