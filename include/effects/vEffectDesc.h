#pragma once

#include <cstdint>

#include "effects/UniformDesc.h"
#include "effects/vEffectKeywords.h"
#include "effects/vEffectPass.h"
#include "graphics/vBlendState.h"
#include "graphics/vDepthStencilState.h"
#include "graphics/vRasterizerState.h"
#include "graphics/vSampler.h"
#include "kernel/vArray.h"
#include "kernel/vHandle.h"
#include "kernel/vString.h"

/// A `stageMask` has bit n for shader stage n.
inline constexpr uint32_t kAllEffectStages = ~0u;

/// Conditions on shader options that must all hold.
using vEffectConditionGroup = vArray<ZUN::vString>;
/// Holds when it is empty or when one of its groups holds.
using vEffectConditionList = vArray<vEffectConditionGroup>;

/// A reference to a resource of type "ConstantBuffer".
struct vEffectConstantBufferDecl {
  ZUN::vString name;
  uint32_t stageMask = kAllEffectStages;
  vArray<ZUN::vString> neededOptions;
  bool merged = false;  ///< Copied in from another effect by the shader builder, and reached by device address.
};

/// A uniform outside any constant buffer. Of `desc`, only the type is set.
struct vEffectUniformDecl {
  ZUN::vString name;
  UniformDesc desc;
};

/// A named sampler state.
struct vEffectSamplerDesc {
  ZUN::vString name;
  vSampler::Desc desc;
  handletd<vSampler> sampler;  ///< Set by the effect, in its own copy of the description.
};

/// The type that a texture takes while `conditions` hold.
struct vEffectSamplerDeclaration {
  vEffectSamplerType samplerType = vEffectSamplerType::Sampler1D;
  vEffectConditionList conditions;
};

struct vEffectTextureDesc {
  enum class Component : uint8_t { Depth, Stencil };

  ZUN::vString name;
  vEffectSamplerType samplerType = vEffectSamplerType::None;
  vEffectParameter::SecondaryType secondaryType = vEffectParameter::SecondaryType::Value;
  uint32_t stageMask = kAllEffectStages;
  Component depthStencilComponent = Component::Depth;
  bool isVariableSize = false;      ///< An array of textures.
  bool repeatOrMipSampled = false;  ///< Computed by the effect: the texture may need power-of-two sizes.
  vArray<vEffectSamplerDeclaration> declarations;
  bool merged = false;  ///< Copied in from another effect by the shader builder, and reached by texture ID.
};

/// The form that an image takes while `conditions` hold.
struct vEffectImageDeclaration {
  vEffectImageType imageType = vEffectImageType::None;
  vEffectImageFormat format = vEffectImageFormat::None;
  uint8_t memoryQualifiers = 0;  ///< Bits of `vEffectMemoryQualifier`.
  vEffectConditionList conditions;
};

struct vEffectImageDesc {
  ZUN::vString name;
  vArray<vEffectImageDeclaration> declarations;
  uint32_t stageMask = kAllEffectStages;
  bool isImage = false;  ///< IMAGE, not STORAGE_IMAGE.
};

struct vEffectBufferDesc {
  ZUN::vString name;
  vEffectConditionList conditions;
  uint32_t stageMask = kAllEffectStages;
  bool isBuffer = false;  ///< BUFFER, not TEXTURE_BUFFER.
};

struct vEffectUnorderedBufferDesc {
  ZUN::vString name;
  vArray<vEffectNamePair> members;  ///< Name, then GLSL type.
  vEffectConditionList conditions;
  uint8_t memoryQualifiers = 0;  ///< Bits of `vEffectMemoryQualifier`.
  vEffectLayoutQualifier alignmentRules = vEffectLayoutQualifier::None;
  ZUN::vString instanceName;
  uint32_t stageMask = kAllEffectStages;
  bool isUnorderedBuffer = false;  ///< UNORDERED_BUFFER, not STRUCTURED_BUFFER.
  bool isBufferReference = false;
  bool merged = false;  ///< Copied in from a hit effect by the shader builder: that effect's own buffer.
};

struct vEffectAccelerationStructureDesc {
  ZUN::vString name;
  vEffectConditionList conditions;
  uint32_t stageMask = kAllEffectStages;
};

/// A render state that passes refer to by name.
template <class State>
struct vEffectStateGroup {
  ZUN::vString name;
  typename State::Desc desc;
};
using vEffectDepthStencilStateDesc = vEffectStateGroup<vDepthStencilState>;
using vEffectBlendStateDesc = vEffectStateGroup<vBlendState>;
using vEffectRasterizerStateDesc = vEffectStateGroup<vRasterizerState>;

/// The content of one effect file, in document order; also known as `vEffect::Desc`.
/// A plain value: copies are deep, and nothing points into another description.
struct vEffectDesc {
  ZUN::vString name;  ///< The file's base name.
  vArray<vEffectTechnique> techniques;
  vArray<vEffectConstantBufferDecl> constantBuffers;
  vArray<vEffectUniformDecl> uniforms;
  vArray<vEffectSamplerDesc> samplers;
  vArray<vEffectTextureDesc> textures;
  vArray<vEffectImageDesc> images;
  vArray<vEffectBufferDesc> buffers;
  vArray<vEffectUnorderedBufferDesc> unorderedBuffers;
  vArray<vEffectAccelerationStructureDesc> accelerationStructures;
  vArray<vEffectDepthStencilStateDesc> depthStencilStates;
  vArray<vEffectBlendStateDesc> blendStates;
  vArray<vEffectRasterizerStateDesc> rasterizerStates;
  bool transparentManualZTest = false;       ///< Client effects only.
  bool makeAlphaTest = false;                ///< Client effects only.
  vArray<ZUN::vString> constantBufferNames;  ///< Without those that a client effect takes from the base effect.
  vArray<ZUN::vString> samplerNames;         ///< The textures that a client effect or its model declares.
};
