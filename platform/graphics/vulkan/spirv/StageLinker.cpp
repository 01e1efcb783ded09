/*
 * Joins the compiled stages of one program into a single LinkedProgram, giving the stages agreed
 * places for their push constants, uniform blocks, resources and varyings. LinkStages runs a
 * Linker once: it copies each stage's words into an editable module, merges what the stage
 * declares into tables shared by the whole program, and then matches each raster stage's outputs
 * with the inputs of the next. Those matches go by position, so the shaders must come in pipeline
 * order. The modules stay editable until FinishStage, which rewrites the access to uniform blocks
 * for a given push layout, assembles the words and validates them. A refused program yields no
 * value, and a stage that does not validate yields empty words.
 */
#include "graphics/vulkan/spirv/StageLinker.h"

#include <algorithm>
#include <bit>
#include <bitset>

#include "graphics/vBlendState.h"
#include "graphics/vConstantsBlock.h"
#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/Refusal.h"
#include "graphics/vulkan/spirv/GlslCompiler.h"
#include "kernel/vAlign.h"
#include "kernel/vProfiler.h"
#include "kernel/vSaturatingCount.h"

namespace gfx {
namespace {

using Stage = vShader::Stage;
using Resource = ShaderReflection::Resource;
using Variable = ShaderReflection::Variable;
using BindPoint = vDescriptorSet::EBindPoint;

// DescribedLocation drops this ending when it looks up a fragment output, so "color_g" can also
// find a description made for "color".
constexpr std::string_view kGeometrySuffix = "_g";

bool IsTessellation(Stage stage) { return stage == Stage::TessControl || stage == Stage::TessEvaluation; }

/// The most samples that a pass may draw with on the device: all that any may, where there is no device.
uint32_t FindLargestSampleCount() {
  const Backend* backend = Backend::Get();
  // The highest sample count that Vulkan defines stands in here, so the clamp still has an upper
  // end when stages are linked without a device.
  if (!backend) return static_cast<uint32_t>(vk::SampleCountFlagBits::e64);
  const vk::PhysicalDeviceLimits& limits = backend->device.GetLimits();
  const auto counts =
      static_cast<uint32_t>(limits.framebufferColorSampleCounts | limits.framebufferDepthSampleCounts |
                            limits.framebufferStencilSampleCounts | limits.framebufferNoAttachmentsSampleCounts);
  // Each Vulkan sample flag has the value of its count, so the highest bit set is the largest
  // count that some kind of attachment supports: 1, 4 and 8 combine to 13, whose bit floor is 8.
  // No flags at all counts as one sample, which keeps the result at one or more.
  return counts == 0 ? 1 : std::bit_floor(counts);
}

/// Nothing in a client's code may index past what it names: past a block that is read through its address, it would
/// read any memory; nor past the vertices of its patch, nor past the samples that the device has; nor divide so that
/// the device's processor traps; nor emit more vertices than its stage declares; nor end a block that the device's
/// compiler would take as never reached. Every client stage:
/// a constant index past an array, which glslang never writes and the validator lets through, can come from a process
/// taken over as a computed one can. Then what a client's variable holds before its code stores anything is no other
/// draw's.
void KeepClientCodeInBounds(SpirvModule& module, Stage stage) {
  VRENDER_PROFILE_SCOPE("vGraphicsCore::KeepClientCodeInBounds");
  module.ClampComputedIndices();
  module.ClampImageReads();
  module.GuardSignedDivisions();
  if (IsTessellation(stage)) module.ClampPatchVertexIndices();
  if (stage == Stage::Fragment) module.ClampInterpolatedSamples(FindLargestSampleCount());
  if (stage == Stage::Geometry) module.BoundEmittedVertices();
  module.ReturnWhereUnreachable();
  module.ZeroUninitialisedVariables();
}

// Uniform blocks are looked up among the constant buffers and everything else among the material
// resources. A record of the right name but another kind counts as absent, so callers then fall
// back on what the shader itself declares. The pointer leads into `desc` and lasts no longer than
// it.
const vShaderPipeline::Binding* FindInTables(const Resource& resource, const vShaderPipeline::Desc& desc) {
  const bool isBlock = resource.type == ResourceType::UniformBlock;
  const auto& table = desc.layout.Table(isBlock ? BindPoint::ConstantBuffer : BindPoint::MaterialResources);
  const auto found = table.find(resource.name);
  return found != table.end() && found->second.kind == KindOf(resource.type) ? &found->second : nullptr;
}

// Fills in what depends on the description alone. AddResource gathers the rest, such as the stage
// mask and whether the resource is written, over each stage that declares it.
ProgramResource DescribeResource(const Resource& declared, const vShaderPipeline::Desc& desc) {
  ProgramResource resource{.name = declared.name,
                           .type = declared.type,
                           .shape = declared.shape,
                           .arraySize = declared.arraySize,
                           .binding = EngineBinding(declared, desc)};
  if (const auto* record = FindInTables(declared, desc)) {
    resource.sampler = record->sampler;
    if (record->isPassSlot) resource.passSlot = record->location;
  } else {
    // Set only for an unsized texture array that the description does not list.
    resource.showsAnyArray =
        KindOf(declared.type) == vDescriptorSet::Kind::Texture && declared.arraySize == ShaderReflection::kUnsizedArray;
  }
  if (const auto paired = desc.samplers.find(declared.name); paired != desc.samplers.end()) {
    resource.samplerIndex = paired->second;
  }
  // A sampler's own binding is its index, and this comes last so that it overrides a pairing found
  // by name just above.
  if (declared.type == ResourceType::Sampler) resource.samplerIndex = resource.binding;
  return resource;
}

/// By name, or failing that by the location that both stages ask for.
const Variable* FindProducer(const Variable& input, std::span<const Variable> outputs) {
  auto output = std::ranges::find(outputs, input.name, &Variable::name);
  // The input must have a location before the two are compared: two empty optionals are equal, so
  // an input without one would otherwise match the first output that lacks one too.
  if (output == outputs.end() && input.location)
    output = std::ranges::find(outputs, input.location, &Variable::location);
  return output != outputs.end() ? &*output : nullptr;
}

// Gives the variable whole locations from `location` on. A location left on its type or a
// component left on the variable could contradict the new place; without a component, the variable
// starts at the first one. Both sides of a varying go through here, so they end up decorated
// alike.
void Locate(SpirvModule& module, const Variable& variable, uint32_t location) {
  module.Undecorate(variable.typeId, spv::DecorationLocation);
  module.Undecorate(variable.id, spv::DecorationComponent);
  module.Decorate(variable.id, spv::DecorationLocation, location);
}

// Takes the variable out of the stage's interface but leaves it in the code: loads and stores
// still have a variable to act on, and a read before the first store gives zero.
void Disconnect(SpirvModule& module, const Variable& variable) {
  module.MakePrivate(variable.id, module.Zero(module.VariableType(variable.id)));
}

class Linker {
 public:
  // Keeps a view of the shaders and a reference to the description, so both must outlive the
  // linker.
  Linker(std::span<const CompiledShader* const> shaders, const vShaderPipeline::Desc& desc, uint32_t unsizedCapacity)
      : m_shaders(shaders), m_desc(desc), m_unsizedCapacity(unsizedCapacity) {}

  // Works once per linker, since the result is moved out at the end. Blocks must all be added
  // before the push layout is made, because each new slot adds to the block count, and words may
  // be reordered only after that.
  std::optional<LinkedProgram> Run() {
    for (const CompiledShader* shader : m_shaders) {
      if (!AddStage(*shader)) return std::nullopt;
    }
    // Block addresses take 64 bits each, so they start at the next multiple of 8 after the push
    // constants: an end of 100 gives an offset of 104.
    m_program.pushLayout = {.addressOffset = ZUN::AlignUp(m_pushEnd, sizeof(uint64_t)),
                            .blockCount = static_cast<uint32_t>(m_program.blockSlots.size())};
    // Slots that are the same for a whole view take the lowest words, and the count is noted
    // before the fragment stage's slots follow them. With slots 3, 0, 5, none shared yet and 5 per
    // view, the order becomes 5, 0, 3 and the view count 1; a fragment stage that reads 3 then
    // makes it 5, 3, 0 with two shared.
    PutSlotsFirst(m_perViewSlots);
    m_program.pushLayout.viewBlockCount = m_program.pushLayout.sharedBlockCount;
    for (const LinkedStage& stage : m_program.stages) {
      if (stage.stage != Stage::Fragment) continue;
      // The slots are collected before any of them moves, because PutSlotsFirst rewrites the words
      // of the very blocks that this loop reads.
      std::vector<uint32_t> slots;
      for (const AddressedBlock& block : stage.blocks) slots.push_back(m_program.blockSlots[block.word]);
      PutSlotsFirst(slots);
    }
    // Without a vertex stage there are no varyings to match, and the stages keep their interfaces
    // as they were compiled.
    if (m_program.Has(Stage::Vertex) && !LinkRasterInterfaces()) return std::nullopt;
    const std::string origin = NameOrigin();
    for (ProgramResource& resource : m_program.resources) resource.origin = origin;
    return std::move(m_program);
  }

 private:
  /// A client's program is named by its effect's file and pass, which its host knows.
  const std::string* FindClientOrigin() const {
    // The first client shader names the whole program, even where stages of the engine are linked
    // with it. The string belongs to that shader.
    const auto client = std::ranges::find_if(m_shaders, &CompiledShader::IsClient);
    return client != m_shaders.end() ? &(*client)->clientOrigin : nullptr;
  }

  std::string NameOrigin() const {
    const std::string* client = FindClientOrigin();
    return client ? *client : "program \"" + m_desc.name + '"';
  }

  // Returns false in every case, so that callers can report and give up in one statement. The
  // message puts the name first, so `problem` must read as what follows it, as in "has different
  // types in two stages".
  bool Fail(const char* problem, const std::string& name) const {
    const std::string* client = FindClientOrigin();
    const std::string origin = client ? *client + ": " : std::string();
    Refuse("%sprogram \"%s\" does not link: \"%s\" %s", origin.c_str(), m_desc.name.c_str(), name.c_str(), problem);
    return false;
  }

  // The stage is added even if one of its resources is then refused, which does no harm because
  // Run drops the whole program. `stage` refers into the vector of stages and holds only until the
  // next one is added.
  bool AddStage(const CompiledShader& shader) {
    const ShaderReflection& reflection = shader.reflection;
    LinkedStage& stage = m_program.stages.emplace_back(LinkedStage{.stage = reflection.stage,
                                                                   .name = shader.name,
                                                                   .module = SpirvModule(shader.words),
                                                                   .pushBlock = reflection.pushBlockId});
    m_program.stageMask |= vShader::Bit(stage.stage);
    // The bounds go in while the module is still as it was compiled, before the linker decorates
    // or disconnects anything in it.
    if (shader.IsClient()) KeepClientCodeInBounds(stage.module, stage.stage);
    // The later stage overwrites the earlier, so in a program with both, the geometry stage
    // decides what reaches the rasteriser.
    if (stage.stage == Stage::Geometry || stage.stage == Stage::TessEvaluation)
      m_program.emitsPoints = reflection.emitsPoints;
    if (stage.stage == Stage::Geometry) m_program.geometryInputVertexCount = reflection.inputVertexCount;

    PlacePushConstants(stage, reflection.pushConstants);
    return std::ranges::all_of(reflection.resources, [&](const Resource& resource) {
      // A resource that the code does not use gets no binding and no entry in the program, and
      // cannot cause a refusal.
      if (!resource.used) return true;
      return resource.type == ResourceType::UniformBlock ? AddBlock(stage, resource)
                                                         : AddResource(stage, resource, shader);
    });
  }

  /// The first stage that has a member decides where it lies.
  void PlacePushConstants(LinkedStage& stage, std::span<const ShaderReflection::PushConstant> members) {
    constexpr uint32_t kLargestAlignment = 32;
    // Read before the loop, so it stays true for the whole of the first stage that has members,
    // and that stage keeps the offsets it was compiled with. New members of later stages go after
    // everything placed so far, at a multiple of 32: an end of 84 puts the next at 96, and with 16
    // bytes the end becomes 112.
    const bool isFirst = m_pushConstants.empty();
    for (uint32_t index = 0; const auto& member : members) {
      // The size must match as well as the name. Members that share only a name get separate
      // places, since one range could not serve both.
      auto placed = std::ranges::find_if(
          m_pushConstants, [&](const auto& other) { return other.name == member.name && other.size == member.size; });
      if (placed == m_pushConstants.end()) {
        // Insertion may move the vector's storage, so the iterator is taken anew from its result.
        placed = m_pushConstants.insert(placed, member);
        if (!isFirst) placed->offset = ZUN::AlignUp(m_pushEnd, kLargestAlignment);
        m_pushEnd = std::max(m_pushEnd, placed->offset + placed->size);
      }
      // `index` counts members of the push block, so reflection must list them in the order in
      // which the block declares them. It advances for members already placed too, since each
      // stage's block needs its own offsets rewritten.
      stage.module.DecorateMember(stage.module.VariableType(stage.pushBlock), index++, spv::DecorationOffset,
                                  placed->offset);
    }
  }

  bool AddBlock(LinkedStage& stage, const Resource& block) {
    const uint32_t slot = EngineBinding(block, m_desc);
    // The slot may come from the description or from the shader, so it is checked here, before it
    // is stored.
    if (slot >= vConstantsBlockSet::kSlotCount) return Fail("has a binding above the last constants slot", block.name);
    if (block.arraySize != 1) return Fail("is an array of uniform blocks", block.name);

    std::vector<uint32_t>& slots = m_program.blockSlots;
    // A block's word is the index of its slot in this list, and stages that use the same slot
    // share a word. With slots 0 and 3 known, a block at 3 gets word 1, and one at 5 is appended
    // as word 2.
    auto word = std::ranges::find(slots, slot);
    if (word == slots.end()) word = slots.insert(word, slot);
    stage.blocks.push_back({block.id, static_cast<uint32_t>(word - slots.begin())});
    const vShaderPipeline::Binding* record = FindInTables(block, m_desc);
    if (record && record->isPerView) m_perViewSlots.push_back(slot);
    return true;
  }

  /// Makes the words of these slots shared, after those that are already.
  void PutSlotsFirst(std::span<const uint32_t> slots) {
    uint32_t& placed = m_program.pushLayout.sharedBlockCount;
    for (const uint32_t slot : slots) {
      const auto word =
          static_cast<uint32_t>(std::ranges::find(m_program.blockSlots, slot) - m_program.blockSlots.begin());
      // A slot listed twice, or shared already, has a word below `placed` and stays where it is.
      // Otherwise it trades places with the first word that is not shared.
      if (word >= placed) SwapWords(word, placed++);
    }
  }

  // The slot list and the words recorded in every stage must change together, or a stage would
  // read another block's address.
  void SwapWords(uint32_t first, uint32_t second) {
    std::swap(m_program.blockSlots[first], m_program.blockSlots[second]);
    for (LinkedStage& stage : m_program.stages) {
      for (AddressedBlock& block : stage.blocks) {
        // Subtracting from the sum turns either word into the other: for 0 and 2, word 2 becomes 0
        // and word 0 becomes 2. Equal arguments change nothing.
        if (block.word == first || block.word == second) block.word = first + second - block.word;
      }
    }
  }

  bool AddResource(LinkedStage& stage, const Resource& declared, const CompiledShader& shader) {
    const bool isClientBlock = shader.IsClient() && declared.type == ResourceType::StorageBuffer;
    // Checked before the program's table is touched, so a refused block leaves no entry behind.
    if (isClientBlock && !FitsABuffer(declared, shader)) return false;
    std::vector<ProgramResource>& resources = m_program.resources;
    // Stages share an entry only if name, type and shape all agree; a resource that differs in one
    // of them gets an entry and binding of its own.
    auto resource = std::ranges::find_if(resources, [&](const ProgramResource& other) {
      return other.name == declared.name && other.type == declared.type && other.shape == declared.shape;
    });
    // New entries go at the end and none is moved later, because an entry's index is the binding
    // already written into earlier stages.
    if (resource == resources.end()) resource = resources.insert(resource, DescribeResource(declared, m_desc));

    // An array declared without a size has, in each stage, the size that the stage's constant indices need.
    const bool isUnsized = declared.arraySize == ShaderReflection::kUnsizedArray;
    // Every draw resolves a descriptor for each element; a sized array holds no more than an unsized one.
    if (!isUnsized && declared.arraySize > m_unsizedCapacity) {
      // The joined text is a temporary that lasts until the end of this statement, long enough for
      // Fail to print it.
      return Fail(("is an array of " + std::to_string(declared.arraySize) + " resources, more than the " +
                   std::to_string(m_unsizedCapacity) + " that one binding of this program may hold")
                      .c_str(),
                  declared.name);
    }
    // The last index allowed is the capacity less one, so the capacity must be at least one.
    if (isUnsized) stage.module.ClampIndices(declared.id, m_unsizedCapacity - 1);
    resource->isUnsized |= isUnsized;
    // The entry grows to the largest size that a stage asks for: four elements in one stage and an
    // unsized array in another, with a capacity of 64, give 64.
    resource->arraySize = std::max(resource->arraySize, isUnsized ? m_unsizedCapacity : declared.arraySize);
    resource->writable |= declared.writable;
    resource->stageMask |= vShader::Bit(stage.stage);
    if (isClientBlock) {
      // The range bound must satisfy the most demanding client stage. Blocks declared by the
      // engine's own stages do not raise this figure.
      resource->leastBytes = std::max(resource->leastBytes, LeastBytes(declared));
    }

    stage.module.Decorate(declared.id, spv::DecorationDescriptorSet, 0);
    // The descriptor binding is the entry's index in the program's table, not the engine's
    // binding, which the entry keeps in its own field.
    stage.module.Decorate(declared.id, spv::DecorationBinding, static_cast<uint32_t>(resource - resources.begin()));
    return true;
  }

  /// What a bound range must hold of a storage block: its indices into the array of run-time size that ends it are
  /// kept within the array's length, which must be one at least.
  static uint64_t LeastBytes(const Resource& block) { return ZUN::SaturatingAdd(block.fixedBytes, block.elementBytes); }

  /// Whether some buffer that the device binds could hold the client's storage block; says why not.
  bool FitsABuffer(const Resource& block, const CompiledShader& shader) const {
    const Backend* backend = Backend::Get();
    if (!backend) return true;
    const uint32_t largest = backend->device.GetLimits().maxStorageBufferRange;
    const uint64_t bytes = LeastBytes(block);
    // The sum is kept in 64 bits and saturates, so a block too large to count still compares above
    // the 32-bit limit instead of wrapping round to a small size.
    if (bytes <= largest) return true;
    Refuse(
        "%s: %s is refused: it declares the storage block %s of %llu bytes%s, more than the %u that the device "
        "binds of a buffer",
        shader.clientOrigin.c_str(), vShader::ShaderNames[vShader::Index(shader.reflection.stage)], block.name.c_str(),
        static_cast<unsigned long long>(bytes),
        block.elementBytes != 0 ? " with one element of its array of run-time size" : "", largest);
    return false;
  }

  bool LinkRasterInterfaces() {
    LocateVertexInputs();
    // There is at least one shader here, as Run has found a vertex stage, so the subtraction
    // cannot wrap.
    const size_t last = m_shaders.size() - 1;
    for (size_t i = 0; i < last; ++i) {
      if (!LinkVaryings(i)) return false;
    }
    if (m_program.Has(Stage::Fragment)) {
      LocateFragmentOutputs();
    } else {
      // No later stage reads these outputs, so they leave the interface instead of taking up
      // locations.
      for (const Variable& output : m_shaders[last]->reflection.outputs)
        Disconnect(m_program.stages[last].module, output);
    }
    return true;
  }

  // Packs the inputs that are used from location 0 in the order of reflection, whatever locations
  // the shader asked for. After an input at 1 that spans four locations, the next goes to 5. The
  // places chosen are recorded in `vertexInputs`, as the shader's own numbers no longer hold.
  void LocateVertexInputs() {
    SpirvModule& module = m_program.stages.front().module;
    uint32_t location = 0;
    for (const Variable& input : m_shaders.front()->reflection.inputs) {
      if (!input.used) {
        Disconnect(module, input);
        continue;
      }
      Locate(module, input, location);
      m_program.vertexInputs.emplace_back(input).location = location;
      location += input.locationCount;
    }
  }

  /// Between a stage and the next. Only what is both written and read stays in the interface.
  bool LinkVaryings(size_t producerIndex) {
    LinkedStage& producer = m_program.stages[producerIndex];
    LinkedStage& consumer = m_program.stages[producerIndex + 1];
    // A copy, from which each matched output is removed: one output feeds at most one input, and
    // what remains at the end is what the next stage does not read.
    std::vector<Variable> outputs = m_shaders[producerIndex]->reflection.outputs;
    // The invocations of a tessellation control stage share its outputs, so none of them can become private.
    const bool keepsOutputs = producer.stage == Stage::TessControl;

    uint32_t location = 0;
    for (const Variable& input : m_shaders[producerIndex + 1]->reflection.inputs) {
      // An unused input is normally dropped, and its output with it. After a tessellation control
      // stage the output stays in any case, so the input is matched and keeps its place too.
      const Variable* output = input.used || keepsOutputs ? FindProducer(input, outputs) : nullptr;
      if (!output) {
        Disconnect(consumer.module, input);
        continue;
      }
      // The two sides are given one location, so they must fill it alike; a difference refuses the
      // program.
      if (output->numeric != input.numeric || output->componentCount != input.componentCount ||
          output->locationCount != input.locationCount || output->shape != input.shape) {
        return Fail("has different types in two stages", input.name);
      }
      Locate(producer.module, *output, location);
      Locate(consumer.module, input, location);
      location += input.locationCount;
      // The pointer is turned into an index for the erasure. It must not be used afterwards, since
      // the later outputs have moved down.
      outputs.erase(outputs.begin() + (output - outputs.data()));
    }
    if (consumer.stage == Stage::Fragment) m_program.fragmentInputLocations = location;
    for (const Variable& unread : outputs) {
      if (keepsOutputs) {
        // Outputs that must stay follow the matched ones: with `location` at 3, one that spans two
        // locations is put at 3 and the next starts at 5.
        Locate(producer.module, unread, std::exchange(location, location + unread.locationCount));
      } else {
        Disconnect(producer.module, unread);
      }
    }
    return true;
  }

  // The full name is tried before the shortened one, so a description made for the suffixed output
  // wins over one for its stem.
  std::optional<uint32_t> DescribedLocation(std::string_view name) const {
    const std::string_view stem =
        name.ends_with(kGeometrySuffix) ? name.substr(0, name.size() - kGeometrySuffix.size()) : name;
    for (const std::string_view spelling : {name, stem}) {
      const auto output = std::ranges::find(m_desc.fragmentOutputs, spelling, &vShaderPipeline::FragmentOutput::name);
      if (output != m_desc.fragmentOutputs.end()) return output->location;
    }
    return std::nullopt;
  }

  /// The description's locations come first, then the shader's own, then the lowest that are free.
  void LocateFragmentOutputs() {
    SpirvModule& module = m_program.stages.back().module;
    std::vector<Variable> pending = m_shaders.back()->reflection.outputs;
    std::bitset<vBlendState::kMaxRenderTargets> taken;

    // Tries to claim a location and returns true once the output is dealt with, which takes it off
    // the pending list. On false nothing has changed, so a later pass may try again.
    const auto place = [&](const Variable& output, std::optional<uint32_t> location) {
      // The first test keeps the subtraction from wrapping, and the second makes the whole span
      // fit: with eight targets, an output of two locations at 7 is turned down, because only one
      // is left.
      if (!location || *location >= taken.size() || output.locationCount > taken.size() - *location) return false;
      // One bit for each location covered: two locations from 3 give 11 in binary shifted by 3,
      // which is 11000.
      const decltype(taken) wanted(((1u << output.locationCount) - 1) << *location);
      // The second source of dual-source blending shares its location with the first, so it
      // neither yields to a taken location nor takes one.
      if (!output.isSecondSource && (taken & wanted).any()) return false;
      if (!output.isSecondSource) taken |= wanted;
      // An unused output has already claimed its bits, so its location stays reserved and no other
      // output slides into that render target.
      if (!output.used) {
        Disconnect(module, output);
        return true;
      }
      module.Decorate(output.id, spv::DecorationLocation, *location);
      m_program.fragmentOutputs.emplace_back(output).location = location;
      return true;
    };
    // These erasures also do the placing, in order of declaration, so of two outputs that want the
    // same location the earlier one gets it.
    std::erase_if(pending, [&](const Variable& output) { return place(output, DescribedLocation(output.name)); });
    std::erase_if(pending, [&](const Variable& output) { return place(output, output.location); });
    for (const Variable& output : pending) {
      bool placed = false;
      // Only outputs that ask for no location search for a free one. One whose own location was
      // refused is disconnected, and what it writes reaches no render target.
      for (uint32_t location = 0; !output.location && !placed && location < taken.size(); ++location) {
        placed = place(output, location);
      }
      if (!placed) Disconnect(module, output);
    }
  }

  // Runs parallel to the program's stages: the shader and the stage at one index belong together.
  std::span<const CompiledShader* const> m_shaders;
  const vShaderPipeline::Desc& m_desc;
  const uint32_t m_unsizedCapacity;
  LinkedProgram m_program;
  // The members placed so far by all stages, with their final offsets.
  std::vector<ShaderReflection::PushConstant> m_pushConstants;
  // The end of the push constants placed so far. It starts past the bytes kept for each draw and
  // only grows.
  uint32_t m_pushEnd = PushLayout::kDrawBytes;
  std::vector<uint32_t> m_perViewSlots;  // of blocks that merged draws share
};

}  // namespace

// Takes the vertex stage first and the fragment stage last where the program has them. Both
// arguments held by reference are needed only during the call; when there is no value, the reason
// has already been reported.
std::optional<LinkedProgram> LinkStages(std::span<const CompiledShader* const> shaders,
                                        const vShaderPipeline::Desc& desc, uint32_t unsizedCapacity) {
  return Linker(shaders, desc, unsizedCapacity).Run();
}

// Words from `viewBlockCount` on belong to blocks that are not per view. With a count of 1, a
// fragment stage that reads words 0 and 2 gives true; one that reads only word 0, or a program
// without a fragment stage, gives false.
bool LinkedProgram::FragmentReadsRows() const {
  const auto readsRow = [&](const AddressedBlock& block) { return block.word >= pushLayout.viewBlockCount; };
  return std::ranges::any_of(stages, [&](const LinkedStage& stage) {
    return stage.stage == Stage::Fragment && std::ranges::any_of(stage.blocks, readsRow);
  });
}

// Takes its own copy of the stage, so one linked program can be finished several times, with and
// without multiview. Validation comes last, on the very words that are returned, and callers must
// treat empty words as failure.
SpirvWords FinishStage(LinkedStage stage, const PushLayout& pushLayout, bool multiview) {
  AddressBlocks(stage.module, {.layout = pushLayout,
                               .blocks = stage.blocks,
                               .pushBlock = stage.pushBlock,
                               .multiview = multiview,
                               .isFragmentStage = stage.stage == Stage::Fragment,
                               .merging = stage.merging,
                               .countsDraws = stage.countsDraws,
                               .rowLocation = stage.rowLocation});
  SpirvWords words = stage.module.Assemble();
  return ValidateSpirv(words, stage.name) ? words : SpirvWords();
}

// For a sampler, a place in the description's list of names comes first, so the third name gives
// 2. Next comes the record in the description's tables, and last the binding that the shader
// declares.
uint32_t EngineBinding(const Resource& resource, const vShaderPipeline::Desc& desc) {
  if (resource.type == ResourceType::Sampler) {
    const auto named = std::ranges::find(desc.samplerNames, resource.name);
    if (named != desc.samplerNames.end()) return static_cast<uint32_t>(named - desc.samplerNames.begin());
  }
  const vShaderPipeline::Binding* record = FindInTables(resource, desc);
  return record ? record->binding : resource.binding;
}

}  // namespace gfx
