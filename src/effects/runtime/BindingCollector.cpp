/*
 * Works out which constant buffers, semantic writers and resources of an effect one shader program
 * binds, and records them in the runtime shader's tables. AddConstantBuffer sorts a bound buffer
 * into the user buffers or the semantic ones, and files the writers of the latter by frequency
 * mask in m_writerGroups. Finish has to follow the last buffer, because it flattens those groups
 * into one array and takes the final user count.
 */
#include "effects/runtime/BindingCollector.h"

#include <algorithm>
#include <limits>
#include <span>
#include <vector>

#include "effects/semantics/NodeSemantics.h"
#include "graphics/vConstantsBlock.h"
#include "graphics/vRasterizerManager.h"
#include "kernel/MurmurHash3.h"

namespace {

// Query presets its output to this value, so a lookup that succeeds without giving a slot can be
// told from a real binding.
constexpr uint32_t kUnbound = ~0u;

// The per-node bit wins: a semantic with both bits goes to nodeWriters alone, and one with neither
// goes to viewWriters.
vArray<vSemanticWriter>& SelectWriters(vDynamicCBDesc& buffer, uint32_t frequency) {
  if (frequency & vSemanticManager::kPerNode) return buffer.nodeWriters;
  return frequency & vSemanticManager::kPerMaterial ? buffer.otherWriters : buffer.viewWriters;
}

/// The parts of a parameter that overlap the bytes read.
uint64_t ReadParts(std::span<const vRasterizerManager::ByteRange> reads, uint32_t offset, uint32_t size) {
  constexpr uint32_t kPartSize = vSemanticWriter::kPartSize;
  // The mask has one bit for each of 64 parts. A longer parameter does not fit and counts as read
  // in full.
  if (size > kPartSize * std::numeric_limits<uint64_t>::digits) return vSemanticWriter::kAllParts;
  uint64_t parts = 0;
  for (const vRasterizerManager::ByteRange& range : reads) {
    // The bounds are widened to 64 bits so that offset plus size cannot wrap.
    const uint64_t begin = std::max<uint64_t>(range.offset, offset);
    const uint64_t end = std::min<uint64_t>(uint64_t{range.offset} + range.size, uint64_t{offset} + size);
    if (begin >= end) continue;
    // Parts are counted from the start of the parameter, not of the buffer. Taking end - 1 keeps a
    // range that stops exactly on a part boundary from claiming the next part.
    const uint64_t first = (begin - offset) / kPartSize, last = (end - 1 - offset) / kPartSize;
    // With first 1 and last 3, 15 & ~1 gives 14, which is bits 1, 2 and 3.
    parts |= ((uint64_t{2} << last) - 1) & ~((uint64_t{1} << first) - 1);  // bits first to last; 2 << 63 wraps to 0
  }
  return parts;
}

/// The parts that lie whole in the bytes of a value, among the first 64.
uint64_t PartsWithin(uint32_t offset, uint32_t size) {
  constexpr uint64_t kPartSize = vSemanticWriter::kPartSize;
  constexpr uint64_t kPartCount = std::numeric_limits<uint64_t>::digits;
  // The start is rounded up and the end down, so a part that is only half covered is left out. A
  // value that spans 0.5 to 3.25 parts has first 1 and end 3, and yields 7 & ~1 = 6, which is
  // parts 1 and 2.
  const uint64_t first = (offset + kPartSize - 1) / kPartSize;
  const uint64_t end = std::min((uint64_t{offset} + size) / kPartSize, kPartCount);
  if (first >= end) return 0;
  // A shift by 64 would be undefined, so a range that reaches the last bit takes the constant.
  const uint64_t below = end == kPartCount ? vSemanticWriter::kAllParts : (uint64_t{1} << end) - 1;
  return below & ~((uint64_t{1} << first) - 1);
}

}  // namespace

BindingCollector::BindingCollector(const vEffect::Desc& effect, const vRuntimePass& pass,
                                   const vResourcesGenerationDescription& declarations, bool introspection,
                                   vRuntimeShader& shader)
    : m_effect(effect), m_pass(pass), m_declarations(declarations), m_introspection(introspection), m_shader(shader) {}

// Gives nothing both when the lookup fails and when it finds no slot. The rasterizer manager must
// exist; vEffect::_GetPermutation checks that before it makes a collector.
std::optional<uint32_t> BindingCollector::Query(Kind kind, const ZUN::vString& name) const {
  uint32_t binding = kUnbound;
  if (Failed(
          vRasterizerManager::GetInstance()->GetBindingPoint(m_shader.shaderPipeline, kind, name.GetString(), binding)))
    return std::nullopt;
  return binding == kUnbound ? std::nullopt : std::optional(binding);
}

std::optional<uint32_t> BindingCollector::FindConstantBlock(const ZUN::vString& name) const {
  if (m_introspection) return Query(Kind::ConstantBuffer, name);

  // The loop runs to the end, so the last of several blocks with the same name decides the
  // binding.
  std::optional<uint32_t> binding;
  for (const auto& block : m_declarations.constantBlocks) {
    if (block.name == name) binding = block.binding;
  }
  return binding;
}

void BindingCollector::AddConstantBuffer(uint32_t declaration, const vConstantBufferDesc& buffer,
                                         vConstantBufferRuntime& runtime) {
  // Materials hold a copy of every buffer without semantics, even of one that only an updater fills.
  const uint32_t userIndex = buffer.IsAutomatic() ? 0 : m_nextUserIndex++;
  // The user index is taken before this lookup, so buffers the program does not bind still use one
  // up. If it binds only the first and third of three user buffers, they keep indices 0 and 2,
  // which matches the numbering in vEffect::_CreateConstantBuffers.
  const std::optional<uint32_t> binding = FindConstantBlock(m_effect.constantBuffers[declaration].name);
  if (!binding || *binding >= vConstantsBlockSet::kSlotCount) return;

  const bool hasUpdater = buffer.rasterizerSemantic >= 0;
  // A buffer without semantics that has an updater is filled through the semantic path, although
  // it has taken a user index above.
  if (!buffer.IsAutomatic() && !hasUpdater) {
    m_shader.userConstantBuffers.Append({runtime.GetData(), userIndex, declaration, runtime.GetSize(), *binding});
    return;
  }

  vDynamicCBDesc bound;
  bound.description = &buffer;
  bound.runtime = &runtime;
  bound.data = runtime.GetData();
  if (hasUpdater) bound.updaterFactory = vSemanticManager::GetRasterizerFunction(buffer.rasterizerSemantic);
  bound.constantBufferIndex = declaration;
  bound.size = runtime.GetSize();
  bound.binding = *binding;
  AddSemanticBuffer(std::move(bound));
}

void BindingCollector::AddSemanticBuffer(vDynamicCBDesc bound) {
  const ZUN::vString& name = m_effect.constantBuffers[bound.constantBufferIndex].name;
  std::vector<vRasterizerManager::ByteRange> reads;
  const vRasterizerManager* backend = vRasterizerManager::GetInstance();
  const bool isReadKnown =
      backend && !Failed(backend->GetConstantBufferReads(m_shader.shaderPipeline, name.GetString(), reads));
  // When the back-end cannot report the reads, readParts keeps its initial value here and in the
  // writers below.
  if (isReadKnown) bound.readParts = ReadParts(reads, 0, bound.size);
  for (const vConstantBufferDesc::AutoSemantic& semantic : bound.description->autoSemantics) {
    vSemanticWriter writer{vSemanticManager::GetFunction(semantic.semantic), semantic.offset,
                           vSemanticWriter::kOwnBuffer, semantic.size};
    if (!writer.evaluator) continue;  // the registry takes null
    if (isReadKnown) writer.readParts = ReadParts(reads, semantic.offset, semantic.size);
    // This has to precede the changes to the writer below: the buffer's own list needs the
    // narrowed readParts and the kOwnBuffer index.
    SelectWriters(bound, semantic.frequency).Append(writer);
    // Only parts that a node evaluator fills completely count as written. The smaller of the
    // declared size and the value's size sets the limit, since the evaluator may supply less than
    // the buffer declares.
    if ((semantic.frequency & vSemanticManager::kPerNode) && semantics::IsNodeEvaluator(writer.evaluator))
      bound.writtenParts |=
          PartsWithin(semantic.offset, std::min(semantic.size, vSemanticManager::GetValueSize(semantic.semantic)));

    // The groups write copies that may reach other programs.
    writer.readParts = vSemanticWriter::kAllParts;
    writer.constantBufferIndex = bound.constantBufferIndex;
    // Each mask stands for a combination of frequency bits, and the writer joins every group that
    // shares a bit with it. Among eight groups, a frequency of 2 goes into groups 2, 3, 6 and 7.
    // Group 0 stays empty.
    for (uint32_t mask = 0; mask < m_writerGroups.size(); ++mask) {
      if (semantic.frequency & mask) m_writerGroups[mask].Append(writer);
    }
  }
  m_shader.semanticConstantBuffers.Append(std::move(bound));
}

vResourceBinding BindingCollector::MakeBinding(Kind kind, uint32_t index, uint32_t binding,
                                               const ZUN::vString& name) const {
  vResourceBinding result{index, binding, ZUN::HashName(name)};
  if (kind != Kind::Texture) return result;

  // The index refers to the list of its own kind, so it may be used on the textures only after the
  // check above.
  result.isVariableSize = m_introspection && m_effect.textures[index].isVariableSize;
  // A texture to which the pass assigns no sampler keeps the default samplerIndex. An assigned
  // index has to fit in eight bits.
  if (const auto assigned = m_pass.textureSamplers.find(name.View()); assigned != m_pass.textureSamplers.end())
    result.samplerIndex = static_cast<uint8_t>(assigned->second.samplerIndex);
  return result;
}

template <class Element>
uint32_t BindingCollector::AddQueried(Kind kind, const vArray<Element>& elements) {
  uint32_t count = 0;
  for (uint32_t index = 0; index < elements.Count(); ++index) {
    // Elements that the program does not use are skipped, but the index still counts them, so it
    // remains the position in the effect's list.
    if (const std::optional<uint32_t> binding = Query(kind, elements[index].name))
      count += m_shader.resourceBindings.Append(MakeBinding(kind, index, *binding, elements[index].name));
  }
  return count;
}

template <class Entry>
uint32_t BindingCollector::AddDeclared(Kind kind, const vArray<Entry>& entries) {
  uint32_t count = 0;
  for (const Entry& entry : entries)
    count += m_shader.resourceBindings.Append(MakeBinding(kind, entry.declarationIndex, entry.binding, entry.name));
  return count;
}

template <class Element, class Entry>
uint32_t BindingCollector::AddResources(Kind kind, const vArray<Element>& elements, const vArray<Entry>& entries) {
  return m_introspection ? AddQueried(kind, elements) : AddDeclared(kind, entries);
}

uint32_t BindingCollector::AddSamplers() {
  if (m_introspection) return AddQueried(Kind::Sampler, m_effect.samplers);

  // Without introspection a sampler's place in the effect's list serves as its binding too, so the
  // third sampler gets index 2 and binding 2 whether or not the program reads it.
  uint32_t count = 0;
  for (const vEffect::SamplerDesc& sampler : m_effect.samplers)
    count += m_shader.resourceBindings.Append(MakeBinding(Kind::Sampler, count, count, sampler.name));
  return count;
}

void BindingCollector::Finish() {
  m_shader.userConstantBufferCount = m_shader.userConstantBuffers.Count();
  for (uint32_t mask = 0; mask < m_writerGroups.size(); ++mask) {
    const vArray<vSemanticWriter>& group = m_writerGroups[mask];
    // The start is noted before the group is appended. Groups of 2, 0 and 3 writers give the
    // ranges {0, 2}, {2, 0} and {2, 3}.
    m_shader.writerGroups[mask] = {m_shader.semanticWriters.Count(), group.Count()};
    m_shader.semanticWriters.AppendRange(group.Data(), group.Count());
  }

  // All kinds go into one resourceBindings array and only their counts are stored, so this order
  // determines where each kind begins.
  m_shader.textureCount = AddResources(Kind::Texture, m_effect.textures, m_declarations.textures);
  m_shader.imageCount = AddResources(Kind::Image, m_effect.images, m_declarations.images);
  m_shader.bufferCount = AddResources(Kind::Buffer, m_effect.buffers, m_declarations.textureBuffers);
  m_shader.unorderedBufferCount =
      AddResources(Kind::UnorderedBuffer, m_effect.unorderedBuffers, m_declarations.storageBuffers);
  m_shader.accelerationStructureCount =
      AddResources(Kind::AccelerationStructure, m_effect.accelerationStructures, m_declarations.accelerationStructures);
  m_shader.samplerCount = AddSamplers();
}
