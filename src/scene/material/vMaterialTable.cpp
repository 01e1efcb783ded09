/*
 * Gives each material a slot holding its prepared shader resources, constants blocks and hit
 * group, and returns that slot to the draws. PushMaterial tries the last material, then a small
 * cache, then the map; it then reuses the entry, refreshes it, or rebuilds it when the shader side
 * changed. A new push context raises the pass stamp, which makes the pass parameters of all
 * entries stale at once without visiting them. Slots index m_records and m_recordsRT alike, so
 * both must grow together. Live tables are listed globally so that a material can be removed from
 * all of them.
 */
#include "scene/vMaterialTable.h"

#include <algorithm>
#include <span>

#include "effects/vSemanticContext.h"
#include "effects/vSemanticHelper.h"
#include "frame/vPushContext.h"
#include "graphics/vGraphicsCore.h"
#include "graphics/vRasterizerManager.h"
#include "kernel/vImmortal.h"
#include "passes/vPassSystemRuntime.h"
#include "passes/vRenderPassDesc.h"
#include "shaders/vShaderBuilder.h"
#include "vFlatMap.h"

/// A material as it was when its slot was last brought up to date.
struct vMaterialTable::Data {
  // The map is keyed by address, and a new material may be created where an old one was freed; the
  // serial tells the two apart.
  uint64_t serial = 0;
  const vEffect* effect = nullptr;
  vMaterialRevision revision;
  Slot slot = kNoSlot;
  // The value of m_passStamp when the pass parameters were last written; any other value means
  // they are stale.
  uint32_t passStamp = 0;
};

struct vMaterialTable::MaterialMap : vFlatMap<const vMaterial*, Data> {};

namespace {

std::vector<vMaterialTable*>& LiveTables() {
  // The list has to outlive each table, because destructors erase themselves from it.
  static ZUN::vImmortal<std::vector<vMaterialTable*>> s_tables;
  return *s_tables;
}

/// Marks a bind slot as used, and returns its handle.
vConstantsBlock::Handle& UseBlock(vConstantsBlockSet::Desc& constants, uint32_t binding) {
  // Binding 3 sets bit 8 of the mask; a binding must stay below 32 for the shift to be defined.
  constants.mask |= 1u << binding;
  return constants.blocks[binding];
}

}  // namespace

const vMaterial::PassResources vMaterialTable::s_resourcesHash;

vMaterialTable::vMaterialTable(uint32_t tableIndex)
    : m_tableIndex(tableIndex), m_materials(std::make_unique<MaterialMap>()) {
  // The callbacks registered below capture `this`, so the destructor has to remove them. Where a
  // manager does not exist yet, its callback stays empty and the destructor skips it.
  LiveTables().push_back(this);
  if (vRasterizerManager* rasterizer = vRasterizerManager::GetInstance()) {
    using Event = vRasterizerManager::DeviceEvent;
    m_deviceCallback = rasterizer->RegisterCallback([this](handletd<vDevice>, Event event) {
      if (event == Event::Lost || event == Event::Reset) ClearTable();
    });
  }
  if (vShaderBuilder* builder = vShaderBuilder::Instance())
    m_refreshCallback = builder->AddRefreshShaderCacheEventCallback([this] { ClearTable(); });
}

vMaterialTable::~vMaterialTable() {
  SetSBT(nullptr);
  // Blocks are released while the table is still whole; only then are the callbacks removed and
  // the table taken off the list.
  ClearTable();
  if (vRasterizerManager* rasterizer = vRasterizerManager::GetInstance(); rasterizer && m_deviceCallback)
    rasterizer->UnregisterCallback(*m_deviceCallback);
  if (vShaderBuilder* builder = vShaderBuilder::Instance(); builder && m_refreshCallback)
    builder->RemoveRefreshShaderCacheEventCallback(*m_refreshCallback);
  std::erase(LiveTables(), this);
}

vMaterialTable::Slot vMaterialTable::PushMaterial(const vPushContext& context, const vMaterial* material,
                                                  const vRenderPassDesc& pass) {
  if (!material) return kNoSlot;
  if (&context != m_lastContext) {
    // Two requests of one frame can meet in a table, each with its own cameras.
    ClearTableForFrame();
    m_lastContext = &context;
  }
  // A renderable's push may change a material between two draws of one frame.
  if (material->GetSerial() == m_lastSerial && material->GetRevision() == m_lastRevision) return m_lastSlot;

  Data* data = FindData(*material);
  // A change of the shader counter, effect or serial needs a new entry; other revision changes
  // only need a refresh.
  if (data && data->serial == material->GetSerial() && data->effect == material->GetEffect() &&
      data->revision.shader == material->GetRevision().shader) {
    // Most draws find their material's entry current for this pass already.
    if (data->revision != material->GetRevision() || data->passStamp != m_passStamp)
      RefreshMaterialEntry(context, *material, pass, *data);
    m_lastSlot = data->slot;
  } else {
    // The hit group stays: removing it would renumber another, which instances of this frame may have taken already.
    const PersistentRuntimeMaterialRT hitGroup =
        data ? std::exchange(m_recordsRT[data->slot], {}) : PersistentRuntimeMaterialRT();
    if (data) NoteChange(*data);
    // Free slots are taken from the back. If the material had slot 5, 5 is pushed last and
    // AddMaterialEntry takes it again, so the hit group returns to the same index. `data` is
    // invalid from here on.
    DeleteMaterialEntries({&material, 1});  // frees the very slot that is handed out next
    m_lastSlot = AddMaterialEntry(context, *material, pass);
    m_recordsRT[m_lastSlot] = hitGroup;
  }
  m_lastSerial = material->GetSerial();
  m_lastRevision = material->GetRevision();
  return m_lastSlot;
}

vMaterialTable::Data* vMaterialTable::FindData(const vMaterial& material) {
  // Serials that differ by a multiple of kRecentMaterials share one cache place, and the later one
  // displaces the earlier.
  RecentMaterial& recent = m_recentMaterials[material.GetSerial() % kRecentMaterials];
  if (recent.material == &material && recent.serial == material.GetSerial()) return recent.data;
  const auto found = m_materials->find(&material);
  if (found == m_materials->end()) return nullptr;
  // Holds a pointer into the map, so the cache is emptied wherever the map gains or loses an
  // entry. The data found may still carry an older serial, which PushMaterial checks.
  recent = {&material, material.GetSerial(), &found.value()};
  return recent.data;
}

vMaterialTable::Slot vMaterialTable::GetNewMaterialSlot() {
  if (m_freeSlots.empty()) {
    m_records.emplace_back();
    m_recordsRT.emplace_back();
    // With four records and none free, the new slot is 4.
    return static_cast<Slot>(m_records.size() - 1);
  }
  const Slot slot = m_freeSlots.back();
  m_freeSlots.pop_back();
  return slot;
}

vMaterialTable::Slot vMaterialTable::AddMaterialEntry(const vPushContext& context, const vMaterial& material,
                                                      const vRenderPassDesc& pass) {
  const Slot slot = GetNewMaterialSlot();
  // Taken only after the slot is obtained, since adding a record may move the others.
  PersistentRuntimeMaterial& record = m_records[slot];
  const vPassSystemRuntime* runtime = context.passSystemRuntime;
  material.Prepare(pass.shaderOptions, s_resourcesHash, runtime ? runtime->GetPassSlots() : handletd<vPassParameters>(),
                   record.runtimeMaterial, pass.colorMode);
  record.effect = material.GetEffect();
  m_recentMaterials = {};
  (*m_materials)[&material] = {material.GetSerial(), record.effect, material.GetRevision(), slot, m_passStamp};

  UpdatePassParameters(context, &material, pass, slot);
  UpdateMaterialParameters(context.resourceBatch, material, pass, slot, false);
  return slot;
}

void vMaterialTable::RefreshMaterialEntry(const vPushContext& context, const vMaterial& material,
                                          const vRenderPassDesc& pass, Data& data) {
  const vMaterialRevision revision = material.GetRevision();
  const bool hasChanged = revision != data.revision;
  // Must run before the pass stamp is updated, because NoteChange compares the old stamp.
  if (hasChanged) NoteChange(data);
  if (hasChanged || data.passStamp != m_passStamp) UpdatePassParameters(context, &material, pass, data.slot);
  data.passStamp = m_passStamp;
  // When only the pass is new, the material's own blocks are still right and stay in use.
  if (!hasChanged) return;

  // Frames in flight still read the old blocks, so the values go into new ones.
  vGraphicsCore::ReleasePersistentConstantsBlockHandles(m_tableIndex, m_records[data.slot].constants);
  // Inputs are looked up again only if the resources counter moved; a change of plain values just
  // rewrites the constants.
  UpdateMaterialParameters(context.resourceBatch, material, pass, data.slot,
                           revision.resources != data.revision.resources);
  data.revision = revision;
}

void vMaterialTable::UpdateMaterialParameters(vxResourceBatch* batch, const vMaterial& material,
                                              const vRenderPassDesc& pass, Slot slot, bool updateInputs) {
  PersistentRuntimeMaterial& record = m_records[slot];
  vRuntimeMaterial& runtime = record.runtimeMaterial;
  // Without a shader there is no buffer layout to fill, so nothing is published.
  if (!runtime.shader) return;
  if (updateInputs) material.UpdateInputParams(s_resourcesHash, runtime, pass.colorMode, true);

  for (const vUserConstantBuffer& buffer : runtime.shader->userConstantBuffers) {
    vConstantsBlock::Handle& block = UseBlock(record.constants, buffer.binding);
    // A block is created only where the handle is empty; an existing one is mapped and written
    // again.
    if (!block)
      vGraphicsCore::CreateConstantsBlock(batch, {.size = buffer.size, .persistent = true}, m_tableIndex, &block);
    if (void* bytes = vGraphicsCore::MapConstantsBlock(batch, block, m_tableIndex, 0))
      runtime.CopyConstants(buffer, bytes);
  }
  PublishConstants(material, slot);
  PublishTextures(material, slot);
}

void vMaterialTable::UpdatePassParameters(const vPushContext& context, const vMaterial* material,
                                          const vRenderPassDesc& pass, Slot slot) {
  PersistentRuntimeMaterial& record = m_records[slot];
  const vRuntimeShader* shader = record.runtimeMaterial.shader;
  if (!shader) return;

  vSemanticContext semantics;
  vSemanticContext::CreateFromPushContext(context, semantics);
  // An index beyond the culling cameras leaves the camera that the context supplied.
  if (pass.cullingCamera < context.cullingCameras.Count())
    semantics.camera = context.cullingCameras[pass.cullingCamera];
  const bool perEye = vSemanticHelper::IsPerEye(semantics);

  for (const vDynamicCBDesc& buffer : shader->semanticConstantBuffers) {
    // Per-node buffers differ between draws of one material, so they cannot live in its slot.
    if (buffer.IsPerNode()) continue;
    vConstantsBlock::Handle& block = UseBlock(record.constants, buffer.binding);
    const bool isShared = !buffer.IsPerMaterial();
    // If three materials use the same description, the first creates and writes the block and the
    // other two copy its handle, until ClearTableForFrame empties the map.
    if (const vConstantsBlock::Handle* shared = isShared ? m_sharedPassBlocks.Find(buffer.description) : nullptr) {
      block = *shared;
      continue;
    }

    // Shared blocks are written without a material, so their content cannot depend on which
    // material came first.
    semantics.reserved = isShared ? nullptr : material;
    if (vSemanticHelper::CreateBlock(semantics, buffer, m_tableIndex, block))
      vSemanticHelper::WriteBlock(semantics, buffer, m_tableIndex, block, perEye);
    if (isShared) m_sharedPassBlocks.Insert(buffer.description, block);
  }
  // Needed for a refresh of the pass alone, which never reaches UpdateMaterialParameters.
  if (material) PublishConstants(*material, slot);
}

// Only collects the persistent blocks, so that the caller can release those of many slots in one
// call; erasing the map entry is also left to the caller.
void vMaterialTable::ReleaseSlot(Slot slot, std::vector<vConstantsBlock::PersistentBlock>& blocks) {
  for (const vConstantsBlock::Handle block : m_records[slot].constants.blocks) {
    if (vConstantsBlock::IsPersistent(block)) blocks.push_back(vConstantsBlock::ToPersistentBlock(block));
  }
  m_records[slot] = {};
  ReleaseHitGroup(slot);
  m_freeSlots.push_back(slot);
  // Otherwise the shortcut in PushMaterial could return a slot that is already free.
  if (slot == m_lastSlot) ForgetLastMaterial();
}

// The pointers serve only as keys and are not dereferenced; materials without an entry are
// skipped.
void vMaterialTable::DeleteMaterialEntries(std::span<const vMaterial* const> materials) {
  std::vector<vConstantsBlock::PersistentBlock> blocks;
  for (const vMaterial* material : materials) {
    const auto found = m_materials->find(material);
    if (found == m_materials->end()) continue;
    NoteChange(found->second);
    ReleaseSlot(found->second.slot, blocks);
    m_materials->erase(found);
    m_recentMaterials = {};
  }
  if (blocks.empty()) return;

  // Offsets gathered as 512, 0, 256 are handed over as 0, 256, 512, whatever order the materials
  // came in.
  std::ranges::sort(blocks, {}, &vConstantsBlock::PersistentBlock::offset);
  vGraphicsCore::ReleasePersistentConstantsBlocks(m_tableIndex, blocks.data(), static_cast<uint32_t>(blocks.size()));
}

void vMaterialTable::DeleteMaterials(const vArray<const vMaterial*>& materials) { DeleteMaterialEntries(materials); }

void vMaterialTable::DeleteMaterialsEverywhere(const vArray<const vMaterial*>& materials) {
  for (vMaterialTable* table : LiveTables()) table->DeleteMaterials(materials);
}

void vMaterialTable::ClearTable() {
  std::vector<const vMaterial*> materials;
  // The keys are copied first, because deleting entries erases from the map being walked.
  for (const auto& [material, data] : *m_materials) materials.push_back(material);
  DeleteMaterialEntries(materials);
  ClearTableForFrame();
  ++m_clearStamp;
}

// Entries and slots survive; each entry gets its pass parameters rewritten at its next push. The
// shared blocks go too, as they were written for the previous context.
void vMaterialTable::ClearTableForFrame() {
  ++m_passStamp;
  ++m_changes;
  m_sharedPassBlocks.Clear();
  ForgetLastMaterial();
}

void vMaterialTable::NoteChange(const Data& data) {
  // Counts only changes to an entry already used under the current stamp. With m_passStamp at 7,
  // an entry stamped 6 is not counted, as the move to 7 raised the counter itself.
  if (data.passStamp == m_passStamp) ++m_changes;
}

void vMaterialTable::ForgetLastMaterial() {
  // Zero stands for no material, which relies on real serials never being zero.
  m_lastSerial = 0;
  m_lastSlot = kNoSlot;
}

// The pointer leads into m_records and may dangle once another material gets a slot.
PersistentRuntimeMaterial* vMaterialTable::FindMaterial(const vMaterial* material) {
  const Slot slot = GetMaterial(material);
  return slot == kNoSlot ? nullptr : &m_records[slot];
}

vMaterialTable::Slot vMaterialTable::GetMaterial(const vMaterial* material) const {
  const auto found = m_materials->find(material);
  // The material is read only after its address was found. Null is never stored, so it yields
  // kNoSlot, as does an entry left by an earlier material at the same address.
  return found == m_materials->end() || found->second.serial != material->GetSerial() ? kNoSlot : found->second.slot;
}

uint64_t vMaterialTable::GetNbMaterial() const { return m_materials->size(); }

std::vector<const vEffect*> vMaterialTable::GetEffects() const {
  std::vector<const vEffect*> effects;
  for (const auto& [material, data] : *m_materials) {
    // Several materials may share an effect, so each is listed once, and entries without one are
    // left out.
    if (data.effect && std::ranges::find(effects, data.effect) == effects.end()) effects.push_back(data.effect);
  }
  return effects;
}
