#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "graphics/vConstantsBlock.h"
#include "kernel/vArray.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "kernel/vHash.h"
#include "scene/vMaterial.h"
#include "scene/vRuntimeMaterial.h"

class vShaderBindingTable;
struct vPushContext;
struct vRenderPassDesc;
struct vxResourceBatch;

/// What a pass keeps of a material from frame to frame.
struct PersistentRuntimeMaterial {
  const vEffect* effect = nullptr;
  vRuntimeMaterial runtimeMaterial;
  /// All the blocks that its shader binds, except the per-node ones.
  vConstantsBlockSet::Desc constants;
};

/// What a ray-tracing pass keeps in addition.
struct PersistentRuntimeMaterialRT {
  static constexpr uint32_t kNoHitGroup = ~0u;

  uint32_t hitGroup = kNoHitGroup;
};

/// Gives each material that one render pass draws a slot, which holds the material ready for binding. When a material
/// comes back changed, its revision tells how much of the slot is rebuilt.
///
/// Owned by a `vMaterialTableCache`. It empties itself when the shaders are refreshed or the device changes.
/// Frame thread only.
class VRENDER_API vMaterialTable {
 public:
  using Slot = uint32_t;
  static constexpr Slot kNoSlot = ~0u;

  /// Always empty: materials that are bound through a table take no pass resources.
  static const vMaterial::PassResources s_resourcesHash;

  /// `tableIndex` is the device slot whose constants blocks the table uses.
  explicit vMaterialTable(uint32_t tableIndex);
  vMaterialTable(const vMaterialTable&) = delete;
  vMaterialTable& operator=(const vMaterialTable&) = delete;
  ~vMaterialTable();

  /// The material's slot, brought up to date; `kNoSlot` for a null material. A material that cannot be drawn has a slot
  /// whose shader is null.
  Slot PushMaterial(const vPushContext& context, const vMaterial* material, const vRenderPassDesc& pass);

  /// Frees the slots of those materials that have one. The addresses are only compared, so they may be dead.
  void DeleteMaterials(const vArray<const vMaterial*>& materials);
  /// `DeleteMaterials` on every table that exists.
  static void DeleteMaterialsEverywhere(const vArray<const vMaterial*>& materials);
  /// Forgets every material.
  void ClearTable();
  /// Ends a frame: the blocks that semantics fill are written again at each material's next push.
  void ClearTableForFrame();

  /// As `PushMaterial`, and gives the material a hit group in the binding table. Returns the slot and the hit group's
  /// index, which holds until a material is deleted; both all ones without a binding table or a material.
  std::pair<Slot, uint32_t> PushMaterialRT(const vPushContext& context, const vMaterial* material,
                                           const vRenderPassDesc& pass);
  /// Empties the old binding table and the new one, which is taken from the material table that had it. Either side may
  /// be destroyed first. False, with nothing done, when it is the same.
  bool SetSBT(vShaderBindingTable* bindingTable);
  vShaderBindingTable* GetSBT() const { return m_bindingTable; }

  /// Null when the material has no slot.
  PersistentRuntimeMaterial* FindMaterial(const vMaterial* material);
  /// The slot must be in use. A record keeps its address while the table grows.
  PersistentRuntimeMaterial& GetMaterial(Slot slot) { return m_records[slot]; }
  /// `kNoSlot` when the material has no slot.
  Slot GetMaterial(const vMaterial* material) const;
  PersistentRuntimeMaterialRT& GetMaterialRT(Slot slot) { return m_recordsRT[slot]; }
  PersistentRuntimeMaterialRT& GetMaterialRT(const vMaterial* material) { return GetMaterialRT(GetMaterial(material)); }

  uint64_t GetNbMaterial() const;
  /// The effects of the materials that have a slot, each once.
  std::vector<const vEffect*> GetEffects() const;
  /// Changes whenever blocks that a slot held since the last `ClearTableForFrame` may have been replaced: a block set
  /// made of a slot's blocks before then must not be kept past it.
  uint32_t GetChangeCount() const { return m_changes; }
  /// Counts the calls of `ClearTable`.
  uint32_t GetClearTimeStamp() const { return m_clearStamp; }

 private:
  struct Data;
  /// A material found in the map, by its serial.
  struct RecentMaterial {
    const vMaterial* material = nullptr;
    uint64_t serial = 0;
    Data* data = nullptr;
  };
  /// Enough for the materials that a frame's draws take turns with.
  static constexpr uint32_t kRecentMaterials = 128;
  struct MaterialMap;

  Slot GetNewMaterialSlot();
  Slot AddMaterialEntry(const vPushContext& context, const vMaterial& material, const vRenderPassDesc& pass);
  void RefreshMaterialEntry(const vPushContext& context, const vMaterial& material, const vRenderPassDesc& pass,
                            Data& data);
  void DeleteMaterialEntries(std::span<const vMaterial* const> materials);
  /// The material's entry in the map, or null.
  Data* FindData(const vMaterial& material);
  /// Adds the slot's persistent blocks to `blocks`, for the caller to give back.
  void ReleaseSlot(Slot slot, std::vector<vConstantsBlock::PersistentBlock>& blocks);
  void ForgetLastMaterial();
  /// Counts a change of the entry's blocks if it was pushed since the last `ClearTableForFrame`.
  void NoteChange(const Data& data);

  void UpdatePassParameters(const vPushContext& context, const vMaterial* material, const vRenderPassDesc& pass,
                            Slot slot);
  void UpdateMaterialParameters(vxResourceBatch* batch, const vMaterial& material, const vRenderPassDesc& pass,
                                Slot slot, bool updateInputs);

  // These tell the binding table, if there is one.
  void PublishConstants(const vMaterial& material, Slot slot);
  void PublishTextures(const vMaterial& material, Slot slot);
  void ReleaseHitGroup(Slot slot);

  const uint32_t m_tableIndex;
  uint64_t m_lastSerial = 0;  // of the material pushed last, as is the next
  vMaterialRevision m_lastRevision;
  Slot m_lastSlot = kNoSlot;
  const vPushContext* m_lastContext = nullptr;  // whose cameras the pass blocks hold

  std::unique_ptr<MaterialMap> m_materials;
  /// Finds most entries of the map without hashing. Emptied whenever the map changes, which may move its entries.
  std::array<RecentMaterial, kRecentMaterials> m_recentMaterials{};
  /// Records by slot, in blocks that never move: every draw looks its record up, and a deque's index costs a division.
  class Records {
   public:
    PersistentRuntimeMaterial& operator[](Slot slot) { return (*m_blocks[slot / kBlockSize])[slot % kBlockSize]; }
    const PersistentRuntimeMaterial& operator[](Slot slot) const {
      return (*m_blocks[slot / kBlockSize])[slot % kBlockSize];
    }
    size_t size() const { return m_count; }
    /// A default record at the end.
    void emplace_back() {
      if (m_count % kBlockSize == 0) m_blocks.push_back(std::make_unique<Block>());
      ++m_count;
    }

   private:
    static constexpr size_t kBlockSize = 64;
    using Block = std::array<PersistentRuntimeMaterial, kBlockSize>;
    std::vector<std::unique_ptr<Block>> m_blocks;
    size_t m_count = 0;
  };

  Records m_records;  // by slot, as is the next
  std::deque<PersistentRuntimeMaterialRT> m_recordsRT;
  std::vector<Slot> m_freeSlots;  // a stack
  ZUN::vHash<const vConstantBufferDesc*, handletd<vConstantsBlock>> m_sharedPassBlocks;

  uint32_t m_passStamp = 0;
  uint32_t m_clearStamp = 0;
  uint32_t m_changes = 0;
  vShaderBindingTable* m_bindingTable = nullptr;
  std::optional<uint32_t> m_deviceCallback;
  std::optional<int> m_refreshCallback;
};
