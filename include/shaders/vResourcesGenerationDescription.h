#pragma once

#include <cstdint>

#include "effects/vEffectKeywords.h"
#include "effects/vEffectParameter.h"
#include "effects/vEffectPass.h"
#include "kernel/vArray.h"
#include "kernel/vString.h"

/// The resources that one built program declares: those of the effect whose conditions hold, numbered. A plain value.
///
/// Constant blocks count from 0, and push constants continue that count. In a raster or compute pass, textures and
/// texture buffers share one sequence of bindings, while images, storage buffers and acceleration structures each count
/// from 0. In a ray-tracing pass these five share one sequence, and all texture arrays take the binding after its last.
struct vResourcesGenerationDescription {
  /// A binding, location or index that does not apply.
  static constexpr uint16_t kNone = 0xFFFF;

  struct Entry {
    ZUN::vString name;
    uint32_t stageMask = 0;  ///< Bit n for shader stage n.
    uint16_t binding = 0;
    uint16_t location = 0;          ///< The pass-parameter slot of the name, or else a running number over all kinds.
    uint16_t declarationIndex = 0;  ///< Position in the effect description's list of this kind.
    uint16_t textureUnit = 0;       ///< Running number over textures and texture buffers.
  };

  /// Has neither a location nor a declaration index.
  struct ConstantBlock : Entry {
    vArray<ZUN::vString> conditionNames;  ///< The block exists while one of these is defined; empty for always.
    bool isDeviceAddress = false;         ///< Reached through an address in the hit group's record, not a binding.
  };

  struct TextureEntry : Entry {
    vEffectSamplerType samplerType = vEffectSamplerType::None;
    bool isArray = false;      ///< Declared as an unsized array.
    bool isTextureID = false;  ///< Declared as an index into a texture array.
  };

  struct BufferBlock : Entry {
    vArray<vEffectNamePair> members;  ///< Name, then GLSL type.
    ZUN::vString instanceName;
    vEffectLayoutQualifier layout = vEffectLayoutQualifier::None;
    uint8_t memoryQualifiers = 0;  ///< Bits of `vEffectMemoryQualifier`.
    bool isBufferReference = false;
    bool isHitEffects = false;  ///< declared by the hit effect of a ray-tracing program, not the program's own effect
  };

  struct ImageEntry : Entry {
    vEffectImageFormat format = vEffectImageFormat::None;
    vEffectImageType imageType = vEffectImageType::None;
    uint8_t memoryQualifiers = 0;  ///< Bits of `vEffectMemoryQualifier`.
  };

  /// Its location is its position among the effect's uniforms.
  struct PushConstantEntry : Entry {
    vEffectParameter::Type type = vEffectParameter::Type::Int;
  };

  vArray<ConstantBlock> constantBlocks;
  vArray<TextureEntry> textures;
  vArray<BufferBlock> storageBuffers;
  vArray<Entry> textureBuffers;
  vArray<ImageEntry> images;
  vArray<Entry> accelerationStructures;
  vArray<PushConstantEntry> pushConstants;
};
