/*
 * Builds the shader binding table for ray tracing, and a buffer with the constants and texture
 * places of each material slot. Changes to hit groups only set dirty flags. UpdateMaterialRecords
 * brings the hit shaders up to date and fills the buffer; Prepare then makes the ray-generation
 * program from those shaders and rebuilds the table if a flag is set. Prepare leaves out hit
 * shaders made for another ray-generation material, so UpdateMaterialRecords has to run first with
 * the same one. m_hitGroups.records and m_hitMaterials run in parallel, and an entry's hitGroup is
 * its index in both.
 */
#include "vShaderBindingTable.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <ostream>

#include "graphics/vGraphicsCore.h"
#include "graphics/vRasterizerManager.h"
#include "effects/vEffect.h"
#include "kernel/MurmurHash3.h"
#include "kernel/vLog.h"
#include "kernel/vAlign.h"
#include "scene/vMaterialTable.h"
#include "vMaterialNaming.h"

namespace {

constexpr size_t kTableMemoryAlignment = 16;
/// Spreads the sampler's handle over the bits of a texture's hash (the golden ratio's fraction).
constexpr size_t kSamplerHashFactor = 0x9E3779B97F4A7C15ull;

/// Whether the material's effect is a client's, whose materials come after the host's for the program's textures.
bool IsClients(const vMaterial* material) {
  const vEffect* effect = material ? material->GetEffect() : nullptr;
  if (!effect) return false;
  const std::string_view type = effect->GetResourceType().View();
  return type == "PQOVA_1" || type == "PQOVA_0";
}

}  // namespace

vShaderBindingTable::vShaderBindingTable() {
  const vRasterizerManager* device = vRasterizerManager::GetInstance();
  if (!device || Failed(device->GetRayTracingProperties(m_device))) return;
  // _Rebuild writes the group's number where the handle goes and the payload after it, so the
  // handle's room must hold at least that number.
  m_device.handleSize = std::max<uint32_t>(m_device.handleSize, sizeof(ShaderRecord::group));
  // Set only when the device's properties are known; Prepare returns nothing while it is 0.
  m_groupAlignment = ZUN::AlignUp(m_device.baseAlignment, m_device.handleAlignment);
}

vShaderBindingTable::~vShaderBindingTable() {
  if (materialTable) materialTable->SetSBT(nullptr);
  vGraphicsCore::DeleteSBT(nullptr, m_sbt);
  vGraphicsCore::DeleteBuffer(nullptr, m_materialRecordBuffer);
}

uint32_t vShaderBindingTable::AddHitGroup(MaterialEntry& entry) {
  // The index goes into the caller's entry before the entry is copied, so both hold the same one.
  entry.hitGroup = static_cast<uint32_t>(m_hitGroups.records.size());
  m_hitGroups.records.push_back({.group = vSBT::kFirstHitGroup + entry.hitGroup});
  m_hitMaterials.push_back({entry});
  m_dirty |= kHitGroupsDirty;
  return entry.hitGroup;
}

// Fills the gap with the last group, so the indices stay dense. Of four groups, removing 1 moves 3
// into its place and returns the moved material's slot, from which the caller can tell whose index
// has changed. Removing the last group, or an index out of range, moves nothing and returns no
// slot.
std::optional<uint32_t> vShaderBindingTable::RemoveHitGroup(uint32_t index) {
  if (index >= m_hitMaterials.size()) return std::nullopt;
  std::optional<uint32_t> movedSlot;
  if (index + 1 != m_hitMaterials.size()) {
    m_hitGroups.records[index] = std::move(m_hitGroups.records.back());
    // The record brings its old number along, which must follow the new index. Its shaders and the
    // material's key move together, so nothing is compiled again.
    m_hitGroups.records[index].group = vSBT::kFirstHitGroup + index;
    m_hitMaterials[index] = std::move(m_hitMaterials.back());
    m_hitMaterials[index].entry.hitGroup = index;
    movedSlot = m_hitMaterials[index].entry.slot;
  }
  m_hitGroups.records.pop_back();
  m_hitMaterials.pop_back();
  m_dirty |= kHitGroupsDirty;
  return movedSlot;
}

void vShaderBindingTable::ClearMaterials() {
  m_hitMaterials.clear();
  m_hitGroups.records.clear();
  m_materialSlots.clear();
  m_dirty |= kHitGroupsDirty;
}

void vShaderBindingTable::SetMaterialConstants(uint32_t slot, const ZUN::vString& constantBuffer, uint32_t reference) {
  // No dirty flag is needed: bindings go into the material buffer, which the next
  // UpdateMaterialRecords gathers anew, and not into the table.
  _EnsureSlot(slot).constants[constantBuffer] = reference;
}

void vShaderBindingTable::SetMaterialTexture(uint32_t slot, uint32_t bindingKey, vTextureResource* texture) {
  // Texture and sampler arrive in separate calls, in either order, and meet under the same key.
  // The key has to be ZUN::HashName of the name that the shader declares, since
  // _GatherMaterialRecord looks it up by that.
  _EnsureSlot(slot).textures[bindingKey].texture = texture;
}

void vShaderBindingTable::SetMaterialSampler(uint32_t slot, uint32_t bindingKey, handletd<vSampler> sampler) {
  _EnsureSlot(slot).textures[bindingKey].sampler = sampler;
}

void vShaderBindingTable::ClearMaterialSlot(uint32_t slot) {
  // The slot is emptied but not removed, so the other materials keep their slot numbers.
  if (slot < m_materialSlots.size()) m_materialSlots[slot] = {};
}

std::string vShaderBindingTable::NameHitGroup(uint32_t index) const {
  const vMaterial* material = index < m_hitMaterials.size() ? m_hitMaterials[index].entry.material : nullptr;
  return material ? DescribeMaterial(*material) : std::string();
}

vShaderBindingTable::MaterialSlot& vShaderBindingTable::_EnsureSlot(uint32_t slot) {
  // Growing may move the slots, so a returned reference holds only until a call with a higher
  // slot. The sum is made in size_t so that the highest 32-bit slot does not wrap to 0.
  if (slot >= m_materialSlots.size()) m_materialSlots.resize(size_t{slot} + 1);
  return m_materialSlots[slot];
}

void vShaderBindingTable::UpdateMaterialRecords(const ZUN::vSmartPtr<vMaterial>& rayGenMaterial,
                                                handletd<vShaderOptions> options,
                                                handletd<vPassParameters> passParameters) {
  if (!rayGenMaterial) return;
  // Places are given out afresh in each call, so textures that are no longer bound drop out. The
  // three containers must be emptied together, because a place in the map is an index into both
  // arrays.
  m_textures.Clear();
  m_samplers.Clear();
  m_texturePlaces.clear();
  std::vector<MaterialRecord> records;
  for (HitMaterial& hit : m_hitMaterials) {
    // Has to come before the gathering below, which follows the declarations that this fills in.
    _UpdateHitShaders(hit, *rayGenMaterial, options, passParameters);
    // Records are indexed by slot, not by hit group: if the highest slot is 5, there are six
    // records, and unused slots keep default ones.
    if (hit.entry.slot >= records.size()) records.resize(size_t{hit.entry.slot} + 1);
  }
  // The host's materials first: a client's many textures must not push theirs out of the program's array.
  for (const bool isClients : {false, true}) {
    for (const HitMaterial& hit : m_hitMaterials) {
      if (IsClients(hit.entry.material) == isClients) records[hit.entry.slot] = _GatherMaterialRecord(hit);
    }
  }
  // Equal records leave the existing buffer in place. The texture and sampler arrays have been
  // refilled by now all the same.
  if (m_materialRecordBuffer && records == m_materialRecords) return;

  m_materialRecords = std::move(records);
  const auto size = static_cast<uint32_t>(m_materialRecords.size() * sizeof(MaterialRecord));
  vGraphicsCore::DeleteBuffer(nullptr, m_materialRecordBuffer);
  vGraphicsCore::CreateBuffer(nullptr,
                              vBuffer::Desc::Structured(size, sizeof(MaterialRecord), m_materialRecords.data()),
                              &m_materialRecordBuffer);
}

void vShaderBindingTable::_UpdateHitShaders(HitMaterial& hit, vMaterial& rayGenMaterial,
                                            handletd<vShaderOptions> options,
                                            handletd<vPassParameters> passParameters) {
  const vMaterial* material = hit.entry.material;
  if (!material) return;
  // The builder does not cache failures, and would compile a broken shader again for every frame.
  const HitProgramKey key{material->GetSerial(),
                          rayGenMaterial.GetSerial(),
                          material->GetRevision().shader,
                          rayGenMaterial.GetRevision().shader,
                          options,
                          passParameters};
  // Stores the new key and compares the old one in a single step. An attempt that fails therefore
  // counts as done too, until a serial, a shader revision, the options or the pass parameters
  // change.
  if (std::exchange(hit.key, key) == key) return;

  vHitGroupShaders shaders;
  hit.declarations = {};
  material->PrepareRT(&rayGenMaterial, options, shaders, passParameters, hit.declarations);
  // Relies on hitGroup being the record's current index, which AddHitGroup and RemoveHitGroup
  // maintain.
  m_hitGroups.records[hit.entry.hitGroup].shaders = shaders;
  m_dirty |= kHitGroupsDirty;
}

vShaderBindingTable::MaterialRecord vShaderBindingTable::_GatherMaterialRecord(const HitMaterial& hit) {
  const MaterialSlot& slot = _EnsureSlot(hit.entry.slot);
  MaterialRecord record;
  const auto& blocks = hit.declarations.constantBlocks;
  // Element i belongs to the i-th declared block. A block that has no device address or no binding
  // keeps its element at the default, so later blocks do not shift, and blocks beyond the record's
  // room are left out.
  for (size_t i = 0; i < std::min<size_t>(blocks.Count(), record.constants.size()); ++i) {
    const uint32_t* reference = blocks[i].isDeviceAddress ? slot.constants.Find(blocks[i].name) : nullptr;
    if (reference) record.constants[i] = *reference;
  }

  record.textures.fill(MaterialRecord::kNoTexture);
  auto index = record.textures.begin();
  for (const auto& declared : hit.declarations.textures) {
    if (!declared.isTextureID || index == record.textures.end()) continue;
    const MaterialSlot::Texture* bound = slot.textures.Find(ZUN::HashName(declared.name));
    if (bound && bound->texture) {
      const std::optional<uint32_t> place = _PlaceTexture(*bound);
      if (place) *index = *place;
      if (!place && hit.entry.material) _TellTexturesFull(*hit.entry.material, declared.name);
    }
    // Advances for an unbound texture too, so that positions follow the declarations. If A, B, C
    // and D are declared, B is no texture ID and C is unbound, then A has element 0, C leaves
    // kNoTexture in element 1, and D has element 2.
    ++index;
  }
  return record;
}

size_t vShaderBindingTable::TextureElementHash::operator()(const TextureElement& element) const noexcept {
  return std::hash<const void*>()(element.texture) ^ (size_t{element.sampler.value} * kSamplerHashFactor);
}

// Returns the index that a texture and its sampler share in m_textures and m_samplers. An equal
// pair gets the place it already has, while the same texture with another sampler takes a new one.
// No place is returned when the device's limit is reached or an array cannot grow.
std::optional<uint32_t> vShaderBindingTable::_PlaceTexture(const MaterialSlot::Texture& texture) {
  const TextureElement element{texture.texture.Get(), texture.sampler};
  if (const auto placed = m_texturePlaces.find(element); placed != m_texturePlaces.end()) return placed->second;
  // Room for the sampler is secured before the texture is appended. Otherwise a failure between
  // the two appends would leave the arrays with different lengths, and later places would pair
  // textures with the wrong samplers.
  if (m_textures.Count() >= m_device.maxTextures || !m_samplers.EnsureCapacity(m_samplers.Count() + 1) ||
      !m_textures.Append(texture.texture)) {
    return std::nullopt;
  }
  const uint32_t place = m_samplers.Count();
  m_samplers.Append(texture.sampler);
  m_texturePlaces.emplace(element, place);
  return place;
}

void vShaderBindingTable::_TellTexturesFull(const vMaterial& material, const ZUN::vString& texture) {
  // The insertion fails for a serial already in the set, so a material is reported once and not in
  // every frame.
  if (!m_toldTexturesFull.insert(material.GetSerial()).second) return;
  const vEffect* effect = material.GetEffect();
  const std::string file = effect && !effect->GetResourcePath().IsEmpty()
                               ? " (" + std::string(effect->GetResourcePath().View()) + ")"
                               : std::string();
  ZUN::LogQova(ZUN::kLogError,
               "%s%s: the rays' program has room for %u textures, which those of other materials fill; its texture "
               "%s, and any other that finds no room, reads as none where rays hit it",
               DescribeMaterial(material).c_str(), file.c_str(), m_device.maxTextures, texture.GetString());
}

vShaderBindingTable::Prepared vShaderBindingTable::Prepare(const ZUN::vSmartPtr<vMaterial>& rayGenMaterial,
                                                           handletd<vShaderOptions> options,
                                                           const vMaterial::PassResources& resources,
                                                           handletd<vPassParameters> passParameters,
                                                           vColorMode::Type colorMode) {
  if (!rayGenMaterial) {
    // Nothing is traced, and the previous material and its program are let go.
    m_rayGenMaterial = nullptr;
    m_runtimeMaterial = {};
    return {};
  }
  if (m_groupAlignment == 0) return {};
  if (!_RefreshRayGen(rayGenMaterial, options, resources, passParameters, colorMode)) return {};
  if (m_dirty != 0 && !_Rebuild()) return {};
  // Reached only on success. After a failed refresh or rebuild the flags remain, and the next call
  // tries again.
  m_dirty = 0;
  return {&m_runtimeMaterial, m_sbt};
}

bool vShaderBindingTable::_RefreshRayGen(const ZUN::vSmartPtr<vMaterial>& material, handletd<vShaderOptions> options,
                                         const vMaterial::PassResources& resources,
                                         handletd<vPassParameters> passParameters, vColorMode::Type colorMode) {
  const vMaterialRevision previous = std::exchange(m_rayGenRevision, material->GetRevision());
  // The short way: with the same material, an existing program, unchanged hit groups and the same
  // shader revision, only the input parameters need an update.
  if (material == m_rayGenMaterial && m_runtimeMaterial.shader && !(m_dirty & kHitGroupsDirty) &&
      previous.shader == m_rayGenRevision.shader) {
    material->UpdateInputParams(resources, m_runtimeMaterial, vColorMode::SRGB, false);  // whatever `colorMode` is
    return true;
  }

  // Hit shaders read buffers that their own ray-generation material binds. Those made for another material would
  // follow addresses that nothing bound here, so this program leaves them out: its rays stop at those surfaces and run
  // no shader there.
  vArray<vHitGroupShaders> hitGroups;
  for (size_t i = 0; i < m_hitGroups.records.size(); ++i) {
    const auto& shaders = std::get<vHitGroupShaders>(m_hitGroups.records[i].shaders);
    // A group that is left out is still appended, as an empty one, because the position in this
    // array has to match the hit record's index.
    hitGroups.Append(m_hitMaterials[i].key.rayGenMaterial == material->GetSerial() ? shaders : vHitGroupShaders{});
  }
  m_runtimeMaterial = {};
  {
    // The groups are those of the hit records, by index.
    const vGraphicsCore::vHitGroupNamesScope names(this);
    material->PrepareRT(options, resources, passParameters, hitGroups, m_runtimeMaterial, colorMode);
  }
  m_rayGenMaterial = material;
  // A new program brings new ray-generation and miss shaders, so their records and the table have
  // to follow.
  m_dirty |= kRayGenDirty | kMissDirty;
  if (!m_runtimeMaterial.shader) return false;

  const auto [rayGenShader, missShader] = m_runtimeMaterial.shader->rayTracingOutputs;
  m_rayGen.records = {{.group = vSBT::kRayGenerationGroup, .shaders = rayGenShader}};
  m_miss.records = {{.group = vSBT::kMissGroup, .shaders = missShader}};
  return true;
}

/// Returns the size of the whole table.
uint32_t vShaderBindingTable::_LayOut() {
  // With handles of 32 bytes aligned to 32, groups aligned to 64 and no payloads, ray generation
  // starts at 0, miss at 64 and three hit groups at 128. They end at 224, and the total is rounded
  // up to 256.
  uint32_t end = 0;
  for (RecordGroup* group : {&m_rayGen, &m_miss, &m_hitGroups}) {
    uint32_t stride = 0;
    for (const ShaderRecord& record : group->records) {
      // One stride serves the whole section, so the largest payload sets it: 32 bytes of handle
      // and 20 of payload take 64 when aligned to 32. A section without records gets stride and
      // size 0.
      stride = std::max(stride, ZUN::AlignUp(m_device.handleSize + static_cast<uint32_t>(record.payload.size()),
                                             m_device.handleAlignment));
    }
    group->section = {ZUN::AlignUp(end, m_groupAlignment), stride,
                      static_cast<uint32_t>(group->records.size()) * stride};
    end = group->section.offset + group->section.size;
  }
  return ZUN::AlignUp(end, m_groupAlignment);
}

bool vShaderBindingTable::_Rebuild() {
  const uint32_t total = _LayOut();
  // The smallest power of two above the total: 255 gives 256, and 256 gives 512.
  m_capacity = std::bit_ceil(total + 1);
  vGraphicsCore::DeleteSBT(nullptr, m_sbt);
  // Uses the current program's pipeline, so _RefreshRayGen must have succeeded before.
  vGraphicsCore::CreateSBT(nullptr, {m_capacity, m_runtimeMaterial.shader->shaderPipeline}, &m_sbt);
  auto* memory = static_cast<std::byte*>(vGraphicsCore::AllocateResourceMemory(nullptr, total, kTableMemoryAlignment));
  if (!m_sbt || !memory) return false;

  // Gaps between sections and the rest of each stride are not written below, so they are zeroed
  // here.
  std::fill_n(memory, total, std::byte{});
  for (const RecordGroup* group : {&m_rayGen, &m_miss, &m_hitGroups}) {
    for (std::byte* place = memory + group->section.offset; const ShaderRecord& record : group->records) {
      std::memcpy(place, &record.group, sizeof record.group);
      std::ranges::copy(record.payload, place + m_device.handleSize);
      place += group->section.stride;
    }
  }
  vGraphicsCore::UpdateSBT(nullptr, m_sbt,
                           {memory, total, m_rayGen.section, m_miss.section, m_hitGroups.section,
                            static_cast<uint32_t>(m_hitGroups.records.size())});
  return true;
}

std::ostream& operator<<(std::ostream& stream, const vShaderBindingTable& table) {
  stream << "node [shape=record];\nstructSBT [label=\"{ <raygen> RayGen | " << table.m_rayGen.section.offset << "} | "
         << "{ <miss> Miss | " << table.m_miss.section.offset << "}";
  const auto& [records, section] = table.m_hitGroups;
  if (!records.empty()) {
    stream << " | { <hg> Hit Groups | {";
    for (size_t i = 0; i < records.size(); ++i) {
      // A cell shows the closest-hit shader's handle and the record's byte offset: in a section at
      // 128 with stride 32, the third record is at 192.
      stream << (i == 0 ? "{ " : " | { ") << std::get<vHitGroupShaders>(records[i].shaders).closestHit.value << " | "
             << section.offset + i * section.stride << "}";
    }
    stream << "} }";
  }
  return stream << "\"];";
}
