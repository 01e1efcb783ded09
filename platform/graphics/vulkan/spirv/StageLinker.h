#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/vShaderPipeline.h"
#include "graphics/vulkan/spirv/BlockAddressing.h"
#include "graphics/vulkan/spirv/ShaderReflection.h"
#include "graphics/vulkan/spirv/SpirvModule.h"

namespace gfx {

/// One stage as it was compiled, on its own.
struct CompiledShader {
  std::string name;
  SpirvWords words;
  ShaderReflection reflection;
  /// What messages call the client effect's pass whose code this is ("client effect FILE, pass NAME"); empty for the
  /// engine's own. A client's pipelines read with the strictest bounds.
  std::string clientOrigin;

  bool IsClient() const { return !clientOrigin.empty(); }
};

/// A descriptor of a program. The engine's binding numbers repeat from kind to kind and differ between the shaders of
/// a ray-tracing program, so each resource gets, by name, a Vulkan binding of its own: its index in LinkedProgram.
struct ProgramResource {
  static constexpr uint32_t kNone = ~0u;

  std::string name;
  ResourceType type = ResourceType::SampledTexture;
  TextureShape shape;
  uint32_t arraySize = 1;
  bool isUnsized = false;
  bool writable = false;
  uint32_t stageMask = 0;

  // Where a draw finds it.
  uint32_t binding = kNone;  ///< In the material's set.
  /// An unsized array of textures that no table names: it shows the set's texture array, whatever its binding.
  bool showsAnyArray = false;
  uint32_t passSlot = kNone;
  uint32_t samplerIndex = kNone;
  handletd<vSampler> sampler;

  /// Of a storage block that a client's stage reads, whose indices into its array of run-time size the linker keeps
  /// within the length bound: the bytes that a bound range must hold, its fixed part and one element of that array.
  /// Any range serves the engine's own.
  uint64_t leastBytes = 0;
  /// What messages of what is bound call the program: the client's effect file and pass, or the program's name.
  std::string origin;
};

struct LinkedStage {
  vShader::Stage stage;
  std::string name;
  SpirvModule module;
  std::vector<AddressedBlock> blocks;
  SpirvId pushBlock = 0;
  // See BlockAddressing.
  DrawMerging merging = DrawMerging::None;
  bool countsDraws = false;
  std::optional<uint32_t> rowLocation;
};

/// Stages that agree on bindings, push constants and varyings. What depends on mesh and target is still open.
struct LinkedProgram {
  std::vector<LinkedStage> stages;
  std::vector<ProgramResource> resources;  ///< Only those that some stage uses.
  PushLayout pushLayout;
  std::vector<uint32_t> blockSlots;  ///< For each block word, its slot in a constants set.
  /// Both with their final locations.
  std::vector<ShaderReflection::Variable> vertexInputs;
  std::vector<ShaderReflection::Variable> fragmentOutputs;
  uint32_t stageMask = 0;
  bool emitsPoints = false;
  bool isClient = false;  ///< Some stage is a client's.
  uint32_t geometryInputVertexCount = 0;
  /// The locations of the varyings that the fragment stage reads; the next is free.
  uint32_t fragmentInputLocations = 0;

  bool Has(vShader::Stage stage) const { return (stageMask & vShader::Bit(stage)) != 0; }
  /// Whether the fragment stage reads blocks that do not change with the view alone, which draws merged across
  /// materials read from their rows.
  bool FragmentReadsRows() const;
};

/// Links shaders, the raster stages among them given in the order they run. Logs why when it cannot. An array without a
/// size gets `unsizedCapacity` elements, the last of which answers for every index past the end.
std::optional<LinkedProgram> LinkStages(std::span<const CompiledShader* const> shaders,
                                        const vShaderPipeline::Desc& desc, uint32_t unsizedCapacity);

/// The stage's final code, validated; empty when it is not valid.
SpirvWords FinishStage(LinkedStage stage, const PushLayout& pushLayout, bool multiview);

/// The engine's number for a declaration: its table's, or else the shader's own.
uint32_t EngineBinding(const ShaderReflection::Resource& resource, const vShaderPipeline::Desc& desc);

}  // namespace gfx
