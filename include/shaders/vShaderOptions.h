#pragma once

#include <cstdint>

#include "effects/vShaderOptionDesc.h"
#include "graphics/vShader.h"
#include "kernel/vArray.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"

/// One entry of an option set: the index of the option's name, and its value.
struct vRuntimeShaderOption {
  uint16_t index = 0;
  uint16_t value = 0;

  auto operator<=>(const vRuntimeShaderOption&) const = default;
};

/// Sets of shader options: the named 16-bit switches that select a permutation and reach the shader as macros.
///
/// Sets are interned, so two sets are equal exactly when their handles are; handle 0 is the empty set. Handles and
/// option indices stay valid for the life of the process. Names are case-sensitive, and every operation that takes one
/// registers it. No lock is taken: one thread at a time.
class VRENDER_API vShaderOptions {
 public:
  using Handle = handletd<vShaderOptions>;

  /// The options that are registered from the start. An enumerator's value is the option's index.
  enum class ECommonShaderOption : uint16_t {
    VertexColor,
    UseTexture,
    StdLighting,
    NumberOfPointLights,
    NumberOfSpotLights,
    NumberOfDirLights,
    NumberOfLightsWithProfile,
    NumberOfAreaLights,
    LightProfileMapAsArray,
    VolMaterial_TextureFunction,
    Clipping,
    kClipPlanesCount,
    SphereClipping,
    kClipSpheresCount,
    Sectioning,
    SectioningMapAsArray,
    ClippingVol,
    kClipVolMethod,
    kClipVolDirMode,
    ClipVolMapAsArray,
    ClipVolDebug,
    DoubleSidedLighting,
    IBLLocal,
    IBLLocal_Transfo,
    IBLParallaxCorrection,
    NoViewProj,
    TextureMatrix,
    LightMap,
    NoInterObjShadows,
    NoInterObjReflections,
    LightChannels,
    MarkerTexture,
    PmUseDiffuseTexture,
    PmUseSpecularTexture,
    PmUseNormalMap,
    OnlyDiffuse,
    OnlySpecular,
    OnlyNormalDistribution,
    OnlyFresnelTerm,
    OnlyGeometricAttenuationTerm,
    AnisotropicDistribution,
    Fog,
    LowLight,
    DebugHybrid,
    Capping,
    ForceHLOpacity,
    NoNormal,
    StencilTest,
    DecalLighting,
    CurveClipping,
    NoNormalAndLighting,
    DecalMappingOperator,
    VertexColorSRGB,
    HasDecal,
    GhostLook,
    FragmentDepthOffsetForLines,
    ZTestAnnotation,
    BoneInformation,
    BoneInstanceInformation,
    NormalCompressBit0,
    NormalCompressBit1,
    FixedSize,
    CameraFacingArrow,
    TextureFontText,
    GPUPickingDontWrite,
    RefPlane,
    RefPlaneLabel,
  };
  static constexpr uint16_t kCommonOptionCount = static_cast<uint16_t>(ECommonShaderOption::RefPlaneLabel) + 1;

  vShaderOptions() = delete;

  static Handle Create(const vRuntimeShaderOption& option);
  static Handle Create(const vShaderOptionDesc& option);
  /// The order of the list does not matter. An option that is listed twice stays in the set twice.
  static Handle Create(const vArray<vShaderOptionDesc>& options);

  /// The union of two sets. An option that has different values in them is logged as a conflict, and keeps its value
  /// of whichever set came first when this pair was first combined.
  static Handle CombineOptions(Handle a, Handle b);

  /// Adds an option. Another value that the set already holds is a conflict, not overwritten: disable the option first.
  static Handle EnableOption(Handle set, uint16_t index, uint16_t value = 1);
  static Handle EnableOption(Handle set, const char* name, uint16_t value = 1);

  static Handle DisableOption(Handle set, uint16_t index);
  static Handle DisableOption(Handle set, const char* name);

  /// Whether the set holds the option, with any value, 0 included.
  static bool IsEnabled(Handle set, uint16_t index);
  static bool IsEnabled(Handle set, const char* name);

  /// Appends the set's options in index order.
  static void ListOptions(Handle set, vArray<vShader::Macro>& macros);
  static void ListOptions(Handle set, vArray<vShaderOptionDesc>& options);

  static constexpr uint16_t GetCommonOptionIndex(ECommonShaderOption option) { return static_cast<uint16_t>(option); }
  static const char* GetCommonOptionString(ECommonShaderOption option);
};
