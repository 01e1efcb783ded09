/*
 * Builds a program from the engine's pipeline description and hands out the Vulkan pipelines that
 * draw with it. Make() selects the shaders, records their bindings, links them, checks the device
 * and creates the layout, in that order, since each step reads what earlier ones left in the
 * members. Compute and ray-tracing pipelines are made at once, graphics ones on first request for
 * a combination of states, mesh and target, and then kept in m_variants. When a program's own
 * graphics pipeline cannot be made, ChooseDrawing() turns to a fallback program, which is itself
 * made on first need.
 */
#include "graphics/vulkan/programs/Program.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/Refusal.h"
#include "graphics/vulkan/programs/ProgramStore.h"
#include "graphics/vulkan/programs/ShaderStages.h"
#include "graphics/vulkan/programs/VulkanEnums.h"
#include "graphics/vulkan/raytracing/HitGroupFallback.h"

namespace gfx {
namespace {

// Kept apart from the other stages because the fragment stage sees only the shared part of the
// push constants; see CreateLayout() and Push().
constexpr vk::ShaderStageFlags kFragment = vk::ShaderStageFlagBits::eFragment;

using Kind = vDescriptorSet::Kind;
using Stage = vShader::Stage;

// SelectShaders() collects the shaders in this order, from the first stage of the pipeline to the
// last.
constexpr Stage kRasterOrder[] = {Stage::Vertex, Stage::TessControl, Stage::TessEvaluation, Stage::Geometry,
                                  Stage::Fragment};

/// The elements of an array declared without a size. Ray tracing keeps the textures of a whole scene in one.
constexpr uint32_t kRasterArrayCapacity = vShader::kMaxBoundArrayElements;
// An upper bound only: ArrayCapacity() lowers it to what the device allows.
constexpr uint32_t kRayTracingArrayCapacity = 4096;

/// What messages call the program that draws in place of a client's.
constexpr const char* kFallbackName = "error";

}  // namespace

// `matched` owns the adjusted description that `desc` may refer to, so it has to live until the
// end. With client hit groups, the callback makes a whole program for each description that is
// tried.
std::unique_ptr<Program> Program::Create(Backend& backend, const vShaderPipeline::Desc& asked) {
  const std::optional<vShaderPipeline::Desc> matched = MatchRayPayloads(backend, asked);
  const vShaderPipeline::Desc& desc = matched ? *matched : asked;
  if (!HasClientHitGroups(backend, desc)) return Make(backend, desc);
  return CreateReplacingHitGroups(backend, desc, [&](const vShaderPipeline::Desc& attempt) {
    return Make(backend, attempt);
  });
}

std::unique_ptr<Program> Program::Make(Backend& backend, const vShaderPipeline::Desc& desc) {
  auto program = std::make_unique<Program>(backend, desc.name);
  Shaders shaders;
  if (!program->SelectShaders(desc, shaders)) return nullptr;
  program->RecordBindings(desc, shaders);
  // A description with nothing but hit groups has no bind point. Its program only answers
  // questions about bindings, and has no layout or pipeline.
  if (!program->m_bindPoint) return program;

  std::optional<LinkedProgram> linked = LinkStages(shaders, desc, ArrayCapacity(backend.device, *program->m_bindPoint));
  if (!linked) return nullptr;
  program->m_linked = std::move(*linked);
  // Must be set before CreatePipeline(), which asks for the client's robustness by it.
  // SelectShaders() has filled in m_clientOrigin by now.
  program->m_linked.isClient = !program->m_clientOrigin.empty();
  // The order counts: the layout is made only for a program that the device can run, and the
  // pipeline needs the layout.
  const bool made = program->FitsDevice() && program->CreateLayout() && program->CreatePipeline(desc, shaders);
  if (!made) return nullptr;
  // Linked with the same tables, the fallback's blocks are those of the same names in the draws' constants. It is
  // made only where a draw's own pipeline cannot be, which few programs meet.
  if (program->RunsAt(vk::PipelineBindPoint::eGraphics) && desc.fallbackShaders[vShader::Index(Stage::Vertex)]) {
    vShaderPipeline::Desc& fallback = program->m_fallbackDesc.emplace(desc);
    // Moves the fallback shaders into the place of the program's own and leaves the fallback list
    // empty, so the fallback has no fallback in turn and Make() does not nest further.
    fallback.shaders = std::exchange(fallback.fallbackShaders, {});
    fallback.fragmentOutputs.clear();
    fallback.name = kFallbackName;
    // The engine writes of a block only what the programs that draw with it read: the draws must also hold what the
    // error effect reads, or its camera and node would read as zero, whether or not it has been made yet.
    program->AddBlockReads(fallback.shaders);
  }
  return program;
}

Program* Program::GetFallback() {
  // The exchange empties m_fallbackDesc before Make() runs, so a fallback that cannot be made is
  // tried once, and later calls return null.
  if (m_fallbackDesc) m_fallback = Make(m_backend, *std::exchange(m_fallbackDesc, std::nullopt));
  return m_fallback.get();
}

uint32_t Program::ArrayCapacity(const Device& device, vk::PipelineBindPoint bindPoint) {
  // An array leaves half of the device's limit to the other resources.
  const vk::PhysicalDeviceLimits& limits = device.GetLimits();
  // A ray-tracing program on a device with 4000 samplers and a million sampled images per stage
  // gets min(4096, 2000, 500000) = 2000 elements.
  const uint32_t wanted =
      bindPoint == vk::PipelineBindPoint::eRayTracingKHR ? kRayTracingArrayCapacity : kRasterArrayCapacity;
  return std::min({wanted, limits.maxPerStageDescriptorSamplers / 2, limits.maxPerStageDescriptorSampledImages / 2});
}

// Needs RecordBindings() to have run: ranges are added only to blocks that this program declares
// itself, and other blocks of the given shaders are passed over. Deleted shaders are skipped, and
// one used for several stages counts once. Ranges are appended as they are, so they may repeat or
// overlap.
void Program::AddBlockReads(const std::array<handletd<vShader>, vShader::kStageCount>& others) {
  Shaders added;
  for (const handletd<vShader> handle : others) {
    const CompiledShader* shader = handle ? m_backend.programs->shaders.FindLive(handle) : nullptr;
    if (!shader || std::ranges::count(added, shader) != 0) continue;
    added.push_back(shader);
    for (const auto& resource : shader->reflection.resources) {
      if (resource.type != ResourceType::UniformBlock) continue;
      const auto own = m_blockReads.find(resource.name);
      if (own != m_blockReads.end()) std::ranges::copy(resource.reads, std::back_inserter(own->second));
    }
  }
}

std::optional<uint32_t> Program::FindBinding(Kind kind, std::string_view name) const {
  const auto found = m_bindings.find({kind, std::string(name)});
  return found != m_bindings.end() ? std::optional(found->second) : std::nullopt;
}

// Null has two meanings: no shader of the program declares the block, or the program is not a
// graphics one, even though RecordBindings() has gathered ranges for it.
const std::vector<ShaderReflection::ByteRange>* Program::FindBlockReads(std::string_view name) const {
  if (!RunsAt(vk::PipelineBindPoint::eGraphics)) return nullptr;
  const auto found = m_blockReads.find(name);
  return found != m_blockReads.end() ? &found->second : nullptr;
}

// States and mesh input are compared by address, so a caller must pass the same object for the
// same value, and must not change it or reuse its address for another value. The target is
// compared by its formats, so targets that differ only in their attachments share a pipeline.
const GraphicsPipeline& Program::GetGraphicsPipeline(const RenderStates& states, const VertexInput& input,
                                                     const RenderTarget& target, DrawMerging merging) {
  for (const Variant& variant : m_variants) {
    if (variant.states == &states && variant.input == &input && variant.target == target.formats &&
        variant.merging == merging) {
      return variant.pipeline;
    }
  }
  // Stored even without a pipeline, so a refused combination is neither tried nor logged again at
  // every draw.
  m_variants.push_back({&states, &input, target.formats, merging,
                        GraphicsPipeline::Create(m_backend.device, *this, states, input, target, merging)});
  return m_variants.back().pipeline;
}

std::pair<Program*, const GraphicsPipeline*> Program::ChooseDrawing(const RenderStates& states,
                                                                    const VertexInput& input,
                                                                    const RenderTarget& target) {
  // Without a fallback there is nothing to join the refusals with, so they go straight to the log.
  if (!m_fallback && !m_fallbackDesc) return {this, &GetGraphicsPipeline(states, input, target, DrawMerging::None)};
  // Holds back what is refused while the program's own pipeline is made, so that it can be
  // reported in one line with what becomes of the draw.
  std::optional<RefusalCapture> capture(std::in_place);
  const GraphicsPipeline& own = GetGraphicsPipeline(states, input, target, DrawMerging::None);
  // Copied before the capture ends, which has to happen before anything below is to reach the log.
  const std::vector<std::string> refused = capture->GetTexts();
  capture.reset();
  Program* const fallbackProgram = own.pipeline ? nullptr : GetFallback();
  // Either the own pipeline exists or no fallback can be had. The texts held back are logged now,
  // also in the first case: a pipeline can be made although one of its outputs or attributes was
  // refused.
  if (!fallbackProgram) {
    for (const std::string& text : refused) Refuse("%s", text.c_str());
    return {this, &own};
  }

  const GraphicsPipeline& fallback = fallbackProgram->GetGraphicsPipeline(states, input, target, DrawMerging::None);
  if (!refused.empty()) {  // only when the variant was first asked for
    Refuse("%s; %s", JoinRefusals(Describe(own.refusedStages) + " cannot draw", refused).c_str(),
           fallback.pipeline ? "the error effect draws in its place" : "nor can the error effect draw in its place");
  }
  // If neither can draw, the pipeline returned is empty, so the caller has to check it. The
  // program returned is the one whose layout and descriptors go with the pipeline.
  return {fallback.pipeline ? fallbackProgram : this, &fallback};
}

std::string Program::Describe(uint32_t stageMask) const {
  // The client's stages that the fault lies in, or all of them. Not as a conditional expression: GCC 12.2 reads it
  // from a register that holds nothing where its value goes straight into a call.
  uint32_t named = m_clientStages;
  if ((stageMask & m_clientStages) != 0) named &= stageMask;
  return Describe(m_name, m_clientOrigin, named);
}

// An engine program is described by its name alone. For a client's, the origin and its stages,
// joined by "and", come first.
std::string Program::Describe(const std::string& name, const std::string& clientOrigin, uint32_t clientStages) {
  const std::string program = "program \"" + name + "\"";
  if (clientOrigin.empty()) return program;
  std::string stages;
  for (uint32_t stage = 0; stage < vShader::kStageCount; ++stage) {
    if (clientStages & 1u << stage) stages.append(stages.empty() ? "" : " and ").append(vShader::ShaderNames[stage]);
  }
  return clientOrigin + ", " + stages + ": " + program;
}

// Returns false so that a check can log and leave in one statement.
bool Program::Fail(const char* problem, uint32_t stageMask) const {
  Refuse("%s cannot be made: %s", Describe(stageMask).c_str(), problem);
  return false;
}

// The first of ray-generation, vertex and compute shader that is present decides the kind of
// program, and shaders of the other kinds are then ignored. m_bindPoint stays empty when there are
// only hit groups, which Make() relies on.
bool Program::SelectShaders(const vShaderPipeline::Desc& desc, Shaders& shaders) {
  const auto has = [&](Stage stage) { return static_cast<bool>(desc.shaders[vShader::Index(stage)]); };
  const auto add = [&](Stage stage) { return AddShader(desc.shaders[vShader::Index(stage)], stage, shaders); };
  const auto addHitGroups = [&] {
    return std::ranges::all_of(desc.hitGroups, [&](const vHitGroupShaders& group) {
      return AddShader(group.anyHit, Stage::AnyHit, shaders) && AddShader(group.closestHit, Stage::ClosestHit, shaders);
    });
  };

  if (has(Stage::RayGeneration)) {
    m_bindPoint = vk::PipelineBindPoint::eRayTracingKHR;
    return add(Stage::RayGeneration) && add(Stage::Miss) && addHitGroups();
  }
  if (has(Stage::Vertex)) {
    m_bindPoint = vk::PipelineBindPoint::eGraphics;
    if (has(Stage::TessControl) != has(Stage::TessEvaluation))
      return Fail("it has only one of the tessellation stages");
    // Stops at the first shader that fails. Stages without a shader pass, as AddShader() accepts a
    // null handle.
    return std::ranges::all_of(kRasterOrder, add);
  }
  if (has(Stage::Compute)) {
    m_bindPoint = vk::PipelineBindPoint::eCompute;
    return add(Stage::Compute);
  }
  return addHitGroups() && (!shaders.empty() || Fail("it has no vertex, compute, ray-generation or hit shader"));
}

bool Program::AddShader(handletd<vShader> handle, Stage stage, Shaders& shaders) {
  if (!handle) return true;
  const CompiledShader* shader = m_backend.programs->shaders.FindLive(handle);
  if (!shader || shader->reflection.stage != stage) return Fail("one of its shaders is deleted or of another stage");
  // Hit groups may share a shader. It is linked once, so it is also recorded once.
  if (std::ranges::count(shaders, shader) != 0) return true;
  shaders.push_back(shader);
  if (shader->IsClient()) {
    m_clientOrigin = shader->clientOrigin;
    m_clientStages |= vShader::Bit(stage);
  }
  // Remembered for FitsDevice(), which names these stages when the push constants do not fit.
  if (!shader->reflection.pushConstants.empty()) m_uniformStages |= vShader::Bit(stage);
  return true;
}

// emplace() keeps an entry that is already there, so what the shaders declare wins over the
// tables, and both win over the sampler names. The kind is part of the key, so a texture and a
// buffer may have the same name. Ranges of a block that several stages read are gathered under its
// one name.
void Program::RecordBindings(const vShaderPipeline::Desc& desc, const Shaders& shaders) {
  for (const CompiledShader* shader : shaders) {
    for (const auto& resource : shader->reflection.resources) {
      m_bindings.emplace(std::pair(KindOf(resource.type), resource.name), EngineBinding(resource, desc));
      if (resource.type == ResourceType::UniformBlock)
        std::ranges::copy(resource.reads, std::back_inserter(m_blockReads[resource.name]));
    }
  }
  // The tables also list what is reached without a binding: textures by identifier, and in a ray-tracing program
  // blocks by address. Those are not declared as resources. Anything else counts even if only other stages declare it,
  // since a material's hit shaders get their constants by way of its raster program.
  for (const vShaderPipeline::BindingTable& table : desc.layout.tables) {
    for (const auto& [name, record] : table) {
      const bool mustBeDeclared = record.kind == Kind::Texture || (record.kind == Kind::ConstantBuffer &&
                                                                   RunsAt(vk::PipelineBindPoint::eRayTracingKHR));
      if (!mustBeDeclared) m_bindings.emplace(std::pair(record.kind, name), record.binding);
    }
  }
  // An unnamed sampler is skipped but still takes up its index: if sampler 1 has no name, sampler
  // 2 is still bound at 2.
  for (uint32_t index = 0; index < std::min(desc.samplerCount, vShaderPipeline::kMaxSamplers); ++index) {
    if (!desc.samplerNames[index].empty())
      m_bindings.emplace(std::pair(Kind::Sampler, desc.samplerNames[index]), index);
  }
}

bool Program::FitsDevice() const {
  const Device& device = m_backend.device;
  const vk::PhysicalDeviceFeatures& features = device.GetFeatures().core;
  if (m_linked.Has(Stage::Geometry) && !features.geometryShader)
    return Fail("the device has no geometry stage", vShader::Bit(Stage::Geometry));
  if (m_linked.Has(Stage::TessControl) && !features.tessellationShader)
    return Fail("the device cannot tessellate", vShader::Bit(Stage::TessControl) | vShader::Bit(Stage::TessEvaluation));
  if (m_linked.Has(Stage::RayGeneration) && !device.HasRayTracing())
    return Fail("the device cannot trace rays", vShader::Bit(Stage::RayGeneration));
  // Gathers every stage that uses doubles before it fails, so that the message can name them all.
  uint32_t usingDoubles = 0;
  for (const LinkedStage& stage : m_linked.stages) {
    if (stage.module.HasCapability(spv::CapabilityFloat64)) usingDoubles |= vShader::Bit(stage.stage);
  }
  if (!features.shaderFloat64 && usingDoubles) return Fail("the device has no doubles", usingDoubles);
  // Two limits apply, the engine's own and the device's, and the smaller one counts.
  if (m_linked.pushLayout.Size() > std::min(kMaxPushBytes, device.GetLimits().maxPushConstantsSize)) {
    return Fail("its loose uniforms and constant buffers are too many for the device's push constants",
                m_uniformStages);
  }
  return true;
}

bool Program::CreateLayout() {
  if (!m_linked.blockSlots.empty() && !m_backend.programs->constants.Reserve())
    return Fail("there is no memory for its constants blocks");

  m_descriptors.emplace(m_backend, m_linked.resources);
  const vk::DescriptorSetLayout setLayout = m_descriptors->GetLayout();
  if (!setLayout) return false;

  m_stageFlags = ToStageFlags(m_linked.stageMask);
  // Vulkan allows a stage in only one range of a layout. Both ranges start at 0 and so overlap:
  // the fragment stage gets the shared front part, the others the whole.
  std::vector<vk::PushConstantRange> ranges{{m_stageFlags & ~kFragment, 0, m_linked.pushLayout.Size()}};
  if (m_stageFlags & kFragment) ranges.emplace_back(kFragment, 0, m_linked.pushLayout.SharedSize());
  m_layout = Checked(m_backend.device->createPipelineLayoutUnique({{}, setLayout, ranges}), "create a pipeline layout");
  return static_cast<bool>(m_layout);
}

// Vulkan wants each push to name exactly the stages whose ranges hold the bytes, so a push across
// the end of the shared part is split. With a shared size of 48, offset 32 and size 64, bytes 32
// to 48 go to all stages and 48 to 96 to all but the fragment stage. `bytes` points to the data
// for `offset`, not to the start of the block, so the second push reads from 16 bytes in.
void Program::Push(vk::CommandBuffer commands, uint32_t offset, uint32_t size, const void* bytes) const {
  const uint32_t end = offset + size;
  const uint32_t split = m_stageFlags & kFragment ? std::clamp(m_linked.pushLayout.SharedSize(), offset, end) : end;
  if (offset < split) commands.pushConstants(*m_layout, m_stageFlags, offset, split - offset, bytes);
  if (split < end) {
    commands.pushConstants(*m_layout, m_stageFlags & ~kFragment, split, end - split,
                           static_cast<const std::byte*>(bytes) + (split - offset));
  }
}

bool Program::CreatePipeline(const vShaderPipeline::Desc& desc, const Shaders& shaders) {
  if (RunsAt(vk::PipelineBindPoint::eGraphics)) return true;  // made at the first draw

  ShaderStages stages(m_backend.device, m_linked.pushLayout);
  // Takes the stages out of m_linked, as a compute or ray-tracing program needs them only once.
  // Nothing that walks them, such as FitsDevice(), may run afterwards. A graphics program has
  // returned above and keeps them for its later pipelines.
  for (LinkedStage& stage : std::exchange(m_linked.stages, {})) {
    if (!stages.Add(std::move(stage))) return false;
  }
  if (RunsAt(vk::PipelineBindPoint::eRayTracingKHR)) {
    m_rayTracing = RayTracingPipeline::Create(m_backend, desc, shaders, stages, *m_layout);
    return static_cast<bool>(m_rayTracing.pipeline);
  }
  // A compute program has a single stage, hence front(). Only a client's gets the robustness
  // settings.
  m_compute = Checked(m_backend.device->createComputePipelineUnique(
                          {}, vk::ComputePipelineCreateInfo({}, stages.Get().front(), *m_layout)
                                  .setPNext(m_linked.isClient ? m_backend.device.GetClientRobustness() : nullptr)),
                      "create a compute pipeline");
  return static_cast<bool>(m_compute);
}

}  // namespace gfx
