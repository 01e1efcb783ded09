#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "effects/vDynamicCBDesc.h"
#include "graphics/vDescriptorSet.h"
#include "graphics/vShader.h"
#include "graphics/vShaderPipeline.h"
#include "kernel/vArray.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"

struct vRstState;

/// Where a program expects one of its effect's resources.
struct vResourceBinding {
  uint32_t index = 0;  ///< Position in the effect description's list of this kind, and in a material's slots.
  uint32_t binding = 0;
  uint32_t nameHash = 0;
  bool isVariableSize = false;  ///< An array of textures.
  uint8_t samplerIndex = 0;     ///< The sampler state that the pass assigns to a texture.
};

/// A constant buffer that a program binds and that materials fill.
struct vUserConstantBuffer {
  const unsigned char* data = nullptr;  ///< The default contents, `size` bytes; null for an empty buffer.
  uint32_t userIndex = 0;               ///< Which of a material's copies holds the values.
  uint32_t constantBufferIndex = 0;     ///< Position in the effect description's `constantBuffers`.
  uint32_t size = 0;
  uint32_t binding = 0;
};

/// One permutation of a pass: its program, its render states and what must be bound to run it. Also known as
/// `vEffect::RuntimeShader`. Its effect owns it; it never changes, and dies when the effect is reloaded or destroyed.
struct VRENDER_API vRuntimeShader {
  struct WriterRange {
    uint32_t first = 0;
    uint32_t count = 0;
  };
  /// One for each combination of the three frequency flags.
  static constexpr uint32_t kWriterGroupCount = 8;

  using Bindings = std::span<const vResourceBinding>;

  vRuntimeShader() = default;
  vRuntimeShader(const vRuntimeShader&) = delete;
  vRuntimeShader& operator=(const vRuntimeShader&) = delete;
  ~vRuntimeShader();

  /// The runs of `resourceBindings`, in the order in which they lie there.
  Bindings GetTextures() const;
  Bindings GetImages() const;
  Bindings GetBuffers() const;
  Bindings GetUnorderedBuffers() const;
  Bindings GetAccelerationStructures() const;
  Bindings GetSamplers() const;

  /// The writers of all parameters whose frequency shares a flag with the mask.
  std::span<const vSemanticWriter> GetWriters(uint32_t frequencyMask) const;

  handletd<vShaderPipeline> shaderPipeline;  ///< Owned by the shader builder.
  handletd<vRstState> stateCommand;          ///< Sets the pipeline and the pass's render states.
  uint32_t userConstantBufferCount = 0;
  uint32_t textureCount = 0;
  uint32_t imageCount = 0;
  uint32_t accelerationStructureCount = 0;
  uint32_t samplerCount = 0;
  uint32_t bufferCount = 0;
  uint32_t unorderedBufferCount = 0;
  std::array<WriterRange, kWriterGroupCount> writerGroups{};  ///< Ranges of `semanticWriters`, by frequency mask.
  vArray<vResourceBinding> resourceBindings;
  vArray<vUserConstantBuffer> userConstantBuffers;
  vArray<vDynamicCBDesc> semanticConstantBuffers;
  vArray<vSemanticWriter> semanticWriters;
  EPipelineType pipelineType = EPipelineType::Graphics;
  bool isRayTracing = false;
  std::array<handletd<vShader>, 2> rayTracingOutputs{};  ///< The ray-generation shader, then the miss shader.
};
