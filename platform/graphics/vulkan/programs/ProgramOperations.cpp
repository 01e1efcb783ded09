/*
 * Carries the engine's calls on shaders, pipelines, descriptor sets and constants blocks to the
 * program store of the running back-end. Shader sources are compiled and reflected first, and only
 * finished shaders are added to their pool. Deletions and queries go through LockedBackend,
 * whereas constants are reached without a lock and so belong to the frame thread. With no back-end
 * running, deletions do nothing, and the constants calls give empty handles or null.
 */
#include "graphics/vProgramOperations.h"

#include <algorithm>

#include "graphics/vRasterizerManager.h"
#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/programs/ProgramStore.h"
#include "graphics/vulkan/spirv/GlslCompiler.h"

using namespace gfx;

namespace {

// The concatenation is passed as a bare pointer, so the description must stay alive until the
// compile has ended.
GlslSource ToSource(const vShader::Desc& desc) {
  return {desc.stage, desc.name, desc.source, {desc.macros.Data(), desc.macros.Count()}, desc.concatenation.Get()};
}

/// The shader of the description, of its words or of those that its source compiled to.
std::optional<CompiledShader> Complete(const vShader::Desc& desc, std::optional<SpirvWords> compiled) {
  // Words in the description win over compiled ones. Neither being there means that the source did
  // not compile, and the result is empty with no further log line from here.
  std::optional<SpirvWords> words =
      desc.spirv.IsEmpty() ? std::move(compiled) : SpirvWords(desc.spirv.begin(), desc.spirv.end());
  if (!words) return std::nullopt;
  std::optional<ShaderReflection> reflection = Reflect(*words);
  // The stage is compared as well, so a valid fragment module under a vertex description is
  // refused here and not when a pipeline is made of it.
  if (!reflection || reflection->stage != desc.stage) {
    Refuse("shader \"%s\" is no SPIR-V module of the stage that its description names", desc.name.GetString());
    return std::nullopt;
  }
  std::string origin = desc.concatenation ? desc.concatenation->GetClientOrigin() : std::string();
  return CompiledShader{desc.name.GetString(), std::move(*words), std::move(*reflection), std::move(origin)};
}

// A shader that failed comes here too, as an empty optional: the callback then yields an empty
// handle in place of adding to the pool.
void Add(std::optional<CompiledShader> shader, handletd<vShader>* out) {
  // The callback moves the shader out, so it can run only once.
  CreateObject(out, [&](Backend& backend) {
    return shader ? backend.programs->shaders.Add(std::move(*shader)) : handletd<vShader>();
  });
}

/// For the frame thread's calls, which take no lock.
ConstantsPool* GetConstants() {
  Backend* backend = Backend::Get();
  return backend ? &backend->programs->constants : nullptr;
}

}  // namespace

namespace vGraphicsCore {

// One description and one handle are passed as spans of one, so a single shader takes the same
// path as a batch.
void CreateShader(vxResourceBatch* batch, vShader::Desc&& desc, bool introspectionDisabled, handletd<vShader>* out) {
  CreateShaders(batch, {&desc, 1}, introspectionDisabled, {out, 1});
}

void CreateShaders(vxResourceBatch*, std::span<const vShader::Desc> descs, bool, std::span<handletd<vShader>> out,
                   const std::function<void()>& meanwhile) {
  // The caller's `meanwhile` work has to be done whether or not there is anything to compile, and
  // each handle is still given its empty value.
  if (!Backend::Get()) {
    if (meanwhile) meanwhile();
    for (handletd<vShader>& shader : out) Add(std::nullopt, &shader);
    return;
  }
  // Slow, so outside the lock. Each stage is reflected as soon as it is checked, while the next may still compile.
  const size_t count = std::min(descs.size(), out.size());
  // Only descriptions without SPIR-V words are compiled, so the compiler's numbering differs from
  // the caller's. If descriptions 0 and 2 have sources and 1 has words, sourceDescs is {0, 2}, and
  // the result of source 1 goes to shaders[2].
  std::vector<GlslSource> sources;
  std::vector<size_t> sourceDescs;
  std::vector<std::optional<CompiledShader>> shaders(count);
  for (size_t index = 0; index < count; ++index) {
    if (!descs[index].spirv.IsEmpty()) continue;
    sources.push_back(ToSource(descs[index]));
    sourceDescs.push_back(index);
  }
  // The callback refers to local vectors, and the loop below consumes what it writes, so each
  // source must have been reported by the time this call returns.
  CompileGlslStages(
      sources,
      [&](size_t source, std::optional<SpirvWords> words) {
        const size_t index = sourceDescs[source];
        shaders[index] = Complete(descs[index], std::move(words));
      },
      meanwhile);
  // Adding waits for this second pass, so handles are made in the order of the descriptions, in
  // whatever order the stages finished. A slot whose compile failed is added too, as an empty
  // handle. If the spans differ in length, the surplus descriptions or handles are left alone.
  for (size_t index = 0; index < count; ++index) {
    if (!descs[index].spirv.IsEmpty()) shaders[index] = Complete(descs[index], std::nullopt);
    Add(std::move(shaders[index]), &out[index]);
  }
}

void PrepareClientShaders() {
  if (Backend::Get()) PrepareClientCompiler();
}

// The lock is declared in the `if` itself, so it is held until the deletion is done. The other
// deletions here work the same way.
void DeleteShader(vxResourceBatch*, handletd<vShader> shader) {
  if (const LockedBackend backend; backend) backend->programs->shaders.Delete(shader);
}

void CreateShaderPipeline(vxResourceBatch*, const vShaderPipeline::Desc& desc, bool, handletd<vShaderPipeline>* out) {
  CreateObject(out, [&](Backend& backend) {
    // Create gives null when the program cannot be made, and the caller then gets an empty handle
    // rather than a pool entry that holds null.
    std::unique_ptr<Program> program = Program::Create(backend, desc);
    return program ? backend.programs->programs.Add(std::move(program)) : handletd<vShaderPipeline>();
  });
}

void DeleteShaderPipeline(vxResourceBatch*, handletd<vShaderPipeline> pipeline) {
  if (const LockedBackend backend; backend) backend->programs->programs.Delete(pipeline);
}

void CreateDescriptorSet(vxResourceBatch*, const vDescriptorSet::Desc& desc, handletd<vDescriptorSet>* out) {
  CreateObject(out, [&](Backend& backend) { return backend.programs->resourceSets.Add(ResourceSet(desc)); });
}

void DeleteDescriptorSet(vxResourceBatch*, handletd<vDescriptorSet> set) {
  if (const LockedBackend backend; backend) backend->programs->resourceSets.Delete(set);
}

void CreateConstantsBlock(vxResourceBatch*, const vConstantsBlock::Desc& desc, uint32_t,
                          handletd<vConstantsBlock>* out) {
  ConstantsPool* constants = GetConstants();
  // Without `out` no block is created, since nobody could name it.
  if (out) *out = constants ? constants->CreateBlock(desc) : handletd<vConstantsBlock>();
}

void* MapConstantsBlock(vxResourceBatch*, handletd<vConstantsBlock> block, uint32_t, uint32_t view) {
  const ConstantsPool* constants = GetConstants();
  return constants ? constants->Map(block, view) : nullptr;
}

void* CreateMappedConstantsBlock(vxResourceBatch*, const vConstantsBlock::Desc& desc, uint32_t,
                                 handletd<vConstantsBlock>* out) {
  ConstantsPool* constants = GetConstants();
  // Unlike CreateConstantsBlock, this creates the block even when `out` is null, because the
  // caller can still write through the returned pointer.
  const handletd<vConstantsBlock> block = constants ? constants->CreateBlock(desc) : handletd<vConstantsBlock>();
  if (out) *out = block;
  // A non-empty block can only have come from the pool, so `constants` needs no second test.
  return block ? constants->MapNew(block) : nullptr;
}

void RegisterConstantsBlockUpdate(vxResourceBatch*, handletd<vConstantsBlock> block, uint32_t,
                                  std::unique_ptr<vConstantBufferUpdater> updater) {
  // With no back-end the updater is destroyed on return, without having been called.
  if (ConstantsPool* constants = GetConstants()) constants->RegisterUpdater(block, std::move(updater));
}

void CreateConstantsBlockSet(vxResourceBatch*, const vConstantsBlockSet::Desc& desc, uint32_t, EPipelineType,
                             handletd<vConstantsBlockSet>* out) {
  ConstantsPool* constants = GetConstants();
  if (out) *out = constants ? constants->CreateSet(desc) : handletd<vConstantsBlockSet>();
}

// Handles of persistent blocks are blanked once they are given back, so a second call with the
// same description releases nothing twice. They are blanked even with no back-end; other blocks
// keep their handles.
void ReleasePersistentConstantsBlockHandles(uint32_t, vConstantsBlockSet::Desc& blocks) {
  ConstantsPool* constants = GetConstants();
  for (handletd<vConstantsBlock>& block : blocks.blocks) {
    if (!vConstantsBlock::IsPersistent(block)) continue;
    if (constants) constants->ReleasePersistent(vConstantsBlock::GetOffset(block));
    block = {};
  }
}

void ReleasePersistentConstantsBlocks(uint32_t, const vConstantsBlock::PersistentBlock* blocks, uint32_t count) {
  ConstantsPool* constants = GetConstants();
  if (!constants || !blocks) return;
  for (const auto& block : std::span(blocks, count)) constants->ReleasePersistent(block.offset);
}

handletd<vBuffer> GetCBHandle() {
  ConstantsPool* constants = GetConstants();
  // The buffer's handle is asked for only after Reserve has succeeded; otherwise the caller gets
  // an empty one.
  return constants && constants->Reserve() ? constants->GetBuffer() : handletd<vBuffer>();
}

}  // namespace vGraphicsCore

void vCommandData_Resource::CreateDescriptorSet(vxResourceBatch* batch,
                                                std::span<const vCommandData_Resource> resources,
                                                handletd<vDescriptorSet>* out) {
  using SetKind = vDescriptorSet::Kind;
  // Indexed by the number of a resource's kind, so the order must follow that enum: a resource of
  // kind 1 is coded as a Buffer.
  constexpr SetKind kSetKinds[] = {SetKind::Texture, SetKind::Buffer, SetKind::Image, SetKind::UnorderedBuffer};

  std::vector<uint64_t> values;
  std::vector<uint32_t> codes;
  for (const vCommandData_Resource& resource : resources) {
    const auto kind = static_cast<size_t>(resource.kind);
    // A kind past the table is left out of the set without failing the rest. Values and codes are
    // pushed together, so equal indices keep describing the same resource.
    if (kind >= std::size(kSetKinds)) continue;
    values.push_back(resource.handle);
    codes.push_back(vDescriptorSet::Code(kSetKinds[kind], resource.bindPoint));
  }
  vGraphicsCore::CreateDescriptorSet(batch, {.values = values, .codes = codes}, out);
}

vStatus vRasterizerManager::GetBindingPoint(handletd<vShaderPipeline> pipeline, vDescriptorSet::Kind kind,
                                            const char* name, uint32_t& binding) const {
  const LockedBackend backend;
  // The pool stores unique pointers, so a find gives a pointer to one, hence the double
  // dereference below. On failure `binding` keeps the caller's value.
  const auto* program = backend && name ? backend->programs->programs.FindLive(pipeline) : nullptr;
  const std::optional<uint32_t> found = program ? (*program)->FindBinding(kind, name) : std::nullopt;
  if (found) binding = *found;
  return ToStatus(found.has_value());
}

vStatus vRasterizerManager::GetConstantBufferReads(handletd<vShaderPipeline> pipeline, const char* name,
                                                   std::vector<ByteRange>& reads) const {
  // Cleared before anything can fail, so a caller that ignores the status sees no ranges of an
  // earlier query.
  reads.clear();
  const LockedBackend backend;
  const auto* program = backend && name ? backend->programs->programs.FindLive(pipeline) : nullptr;
  const auto* found = program ? (*program)->FindBlockReads(name) : nullptr;
  // The ranges belong to the program, so they are copied out while the lock still keeps it from
  // being deleted.
  if (found) {
    for (const ShaderReflection::ByteRange& range : *found) reads.push_back({range.offset, range.size});
  }
  return ToStatus(found != nullptr);
}

// Needs neither a back-end nor a program, so it succeeds for any slot; bits of the slot outside
// the binding mask are dropped.
vStatus vRasterizerManager::GetPassBindPoint(vDescriptorSet::Kind, uint32_t slot, uint32_t& bindPoint) const {
  // Slots are matched to a program's locations at the draw, and are the same for every kind.
  bindPoint = (slot & vDescriptorSet::kBindingMask) | vDescriptorSet::kPassSlotBit;
  return kStatusOk;
}
