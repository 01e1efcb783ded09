#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/vShaderPipeline.h"
#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/programs/DescriptorCache.h"
#include "graphics/vulkan/programs/GraphicsPipeline.h"
#include "graphics/vulkan/raytracing/RayTracingPipeline.h"
#include "graphics/vulkan/resources/RenderTarget.h"
#include "graphics/vulkan/spirv/StageLinker.h"

namespace gfx {

class Backend;
class Device;

/// What a shader-pipeline handle names: linked stages, their layout, and the Vulkan pipelines made from them.
class Program {
 public:
  static constexpr uint32_t kMaxPushBytes = 256;

  /// Null, after a log line, on failure. Of a ray-tracing program, a client's hit group that keeps it from being made
  /// is replaced by `desc.fallbackHitGroup` (see CreateReplacingHitGroups), and so is one that takes a ray payload of
  /// another type than the program's rays carry (MatchRayPayloads).
  static std::unique_ptr<Program> Create(Backend& backend, const vShaderPipeline::Desc& desc);
  Program(Backend& backend, std::string name) : m_backend(backend), m_name(std::move(name)) {}
  /// The elements that a program of `bindPoint` gives an array declared without a size.
  static uint32_t ArrayCapacity(const Device& device, vk::PipelineBindPoint bindPoint);

  const std::string& GetName() const { return m_name; }
  /// How messages name the program: of a client's, also the effect's file and pass, and the client stages of
  /// `stageMask`, or all of them when it has none.
  std::string Describe(uint32_t stageMask = 0) const;
  /// The same of the program `name` with these client stages, from the pass that `clientOrigin` names.
  static std::string Describe(const std::string& name, const std::string& clientOrigin, uint32_t clientStages);
  /// The engine's number for a resource that the program declares, whether or not its code uses it.
  std::optional<uint32_t> FindBinding(vDescriptorSet::Kind kind, std::string_view name) const;
  /// The bytes of a uniform block that the stages of a raster program read, in no order; null when unknown. Other
  /// programs may read a block's constants through a raster program's, so theirs are never known.
  const std::vector<ShaderReflection::ByteRange>* FindBlockReads(std::string_view name) const;

  /// A program of hit groups only runs nowhere, and has none of what follows.
  bool RunsAt(vk::PipelineBindPoint bindPoint) const { return m_bindPoint == bindPoint; }
  vk::PipelineBindPoint GetBindPoint() const { return *m_bindPoint; }
  const LinkedProgram& GetLinked() const { return m_linked; }
  vk::PipelineLayout GetLayout() const { return *m_layout; }
  /// Sets a range of the push constants, for the stages that see each part of it.
  void Push(vk::CommandBuffer commands, uint32_t offset, uint32_t size, const void* bytes) const;
  DescriptorCache& GetDescriptors() { return *m_descriptors; }

  /// Of a compute or ray-tracing program.
  vk::Pipeline GetPipeline() const { return m_compute ? *m_compute : *m_rayTracing.pipeline; }
  const RayTracingPipeline& GetRayTracing() const { return m_rayTracing; }
  /// Made at the first request and kept, as is a failure; one for each kind of target, which `target` only names in
  /// what is refused. `states` and `input` are interned objects.
  const GraphicsPipeline& GetGraphicsPipeline(const RenderStates& states, const VertexInput& input,
                                              const RenderTarget& target, DrawMerging merging);
  /// The program that draws with these, and its pipeline of single draws: this one, or where its own pipeline cannot
  /// be made, its fallback, which is told once with why. The pipeline is null when neither can be made.
  std::pair<Program*, const GraphicsPipeline*> ChooseDrawing(const RenderStates& states, const VertexInput& input,
                                                             const RenderTarget& target);

 private:
  using Shaders = std::vector<const CompiledShader*>;

  struct Variant {
    const RenderStates* states;
    const VertexInput* input;
    TargetFormats target;
    DrawMerging merging;
    GraphicsPipeline pipeline;
  };

  /// As Create, with the hit groups as they are.
  static std::unique_ptr<Program> Make(Backend& backend, const vShaderPipeline::Desc& desc);
  bool Fail(const char* problem, uint32_t stageMask = 0) const;
  bool SelectShaders(const vShaderPipeline::Desc& desc, Shaders& shaders);
  bool AddShader(handletd<vShader> handle, vShader::Stage stage, Shaders& shaders);
  void RecordBindings(const vShaderPipeline::Desc& desc, const Shaders& shaders);
  bool FitsDevice() const;
  bool CreateLayout();
  bool CreatePipeline(const vShaderPipeline::Desc& desc, const Shaders& shaders);
  /// Of the blocks that this program reads too, what the shaders of another read.
  void AddBlockReads(const std::array<handletd<vShader>, vShader::kStageCount>& others);
  /// The fallback, made the first time that it is asked for; null where there is none or it cannot be made.
  Program* GetFallback();

  Backend& m_backend;
  std::string m_name;
  std::string m_clientOrigin;  // of its client stages, all from one pass
  uint32_t m_clientStages = 0;
  uint32_t m_uniformStages = 0;  // that declare loose uniforms
  std::map<std::pair<vDescriptorSet::Kind, std::string>, uint32_t> m_bindings;
  std::map<std::string, std::vector<ShaderReflection::ByteRange>, std::less<>> m_blockReads;
  std::optional<vk::PipelineBindPoint> m_bindPoint;
  LinkedProgram m_linked;
  vk::ShaderStageFlags m_stageFlags;
  std::optional<DescriptorCache> m_descriptors;
  vk::UniquePipelineLayout m_layout;
  vk::UniquePipeline m_compute;
  RayTracingPipeline m_rayTracing;
  std::vector<Variant> m_variants;      // few, so they are searched in turn
  /// Of a raster program that has one: what its fallback is made of, until a draw first needs it.
  std::optional<vShaderPipeline::Desc> m_fallbackDesc;
  std::unique_ptr<Program> m_fallback;
};

}  // namespace gfx
