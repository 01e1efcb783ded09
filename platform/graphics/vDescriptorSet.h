#pragma once

#include <cstdint>
#include <span>

#include "graphics/vHandles.h"
#include "kernel/vExport.h"

/// The resources that are bound together at one bind point. A set only names them: each draw looks the handles up
/// afresh, and whatever is missing, deleted or of the wrong type reads as zero.
struct vDescriptorSet {
  enum class EBindPoint : uint8_t { PassResources, MaterialResources, Samplers, ConstantBuffer };
  static constexpr uint32_t kBindPointCount = 4;

  /// What a binding holds. Each kind has binding numbers of its own.
  enum class Kind : uint8_t {
    Texture = 0,
    Buffer = 1,  ///< A texture buffer.
    Sampler = 2,
    Image = 3,
    UnorderedBuffer = 4,
    ConstantBuffer = 5,
    AccelerationStructure = 6,
    TextureArray = 7,        ///< In descriptor codes only. The value comes from TextureArrayValue.
    TextureWithSampler = 8,  ///< In descriptor codes only. The value comes from TextureWithSamplerValue.
    PushConstant = 9,
  };

  static constexpr uint32_t kKindShift = 24;
  static constexpr uint32_t kBindingMask = (1u << kKindShift) - 1;
  /// Marks a binding as a pass slot, which shaders know by a resource's location.
  static constexpr uint32_t kPassSlotBit = 1u << 23;

  struct TextureArrayElement {
    handletd<vTexture> texture;
    handletd<vSampler> sampler;
  };

  static constexpr uint32_t Code(Kind kind, uint32_t binding) {
    return (binding & kBindingMask) | static_cast<uint32_t>(kind) << kKindShift;
  }
  static constexpr uint64_t TextureWithSamplerValue(handletd<vTexture> texture, handletd<vSampler> sampler) {
    return uint64_t{texture.value} << 32 | sampler.value;
  }
  static uint64_t TextureArrayValue(const TextureArrayElement* elements) {
    return reinterpret_cast<uintptr_t>(elements);
  }

  /// Everything that it points to is copied by vGraphicsCore::CreateDescriptorSet.
  struct Desc {
    /// The program that the set is meant for. Any program with the same binding numbers may use it.
    handletd<vShaderPipeline> layout;
    EBindPoint bindPoint = EBindPoint::PassResources;
    bool isRayTracing = false;
    /// One for each code: a handle's value, unless the kind says otherwise. Entries of value 0 are skipped.
    std::span<const uint64_t> values;
    std::span<const uint32_t> codes;
    /// The length of every element list among the values.
    uint32_t textureArrayCount = 0;
  };
};

/// A resource that a pass binds for all of its draws.
struct VRENDER_API vCommandData_Resource {
  enum class Kind : uint32_t { Texture, TextureBuffer, Image, UnorderedBuffer };

  uint32_t handle = 0;     ///< The value of a texture, buffer or image handle, as `kind` says.
  uint32_t bindPoint = 0;  ///< From vRasterizerManager::GetPassBindPoint.
  Kind kind = Kind::Texture;

  bool operator==(const vCommandData_Resource&) const = default;

  /// A set for EBindPoint::PassResources.
  static void CreateDescriptorSet(vxResourceBatch* batch, std::span<const vCommandData_Resource> resources,
                                  handletd<vDescriptorSet>* out);
};
