#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "effects/vSemanticHelper.h"
#include "frame/vPacket.h"
#include "frame/vSortKey.h"
#include "graphics/vConstantsBlock.h"
#include "graphics/vDrawNamer.h"
#include "graphics/vRenderCommand.h"
#include "kernel/vArray.h"
#include "kernel/vHash.h"
#include "passes/vRenderPassDesc.h"

class vCamera;
class vMaterialTable;
class vShaderBindingTable;
struct PersistentRuntimeMaterial;
struct vPushContext;
struct vSemanticContext;

/// Turns the packets of one pass in one frame into the back-end's render commands.
///
/// A renderable adds a run of packets with `AddPacket` and sends it off under one key with `AddSortKey`, or does both
/// for one packet with `PushPacket`. Lists belong to the cache behind `vGraphicsCore::GetDisplayListCache`.
/// Frame thread only.
class VRENDER_API vDisplayList final : private vGraphicsCore::vDrawNamer {
 public:
  /// Addresses of destroyed materials, whose records the material tables have yet to drop.
  using RecycleBin = vArray<const vMaterial*>;
  using DeferredWrites = vArray<vSemanticHelper::AutoValuesBatched>;
  using MatrixDescriptor = handletd<vConstantsBlockSet>;

  /// What the list has worked out for earlier packets of this frame.
  struct FrameCache {
    /// The state that a packet's groups and override come to.
    struct Resolution {
      std::array<handletd<vRstState>, 5> groups{};
      handletd<vStatesOverride> override;
      vxRenderState state;
    };

    /// Spreads nodes that share materials as well as materials that share a node.
    struct MatrixKeyHash {
      static constexpr uint64_t kSpread = 40503;  ///< a prime, so that keys a power of two apart land apart
      uint32_t operator()(uint64_t key) const { return static_cast<uint32_t>((key >> 32) + key * kSpread); }
    };

    /// The descriptor of the first material drawn with a persistent matrix in a frame.
    struct MatrixSlot {
      uint64_t key = kNoKey;
      MatrixDescriptor descriptor;
      uint32_t frame = 0;  ///< the slot is empty unless this is the cache's frame
    };

    static constexpr uint64_t kNoKey = ~uint64_t{0};

    vxRenderBatch* batch = nullptr;  ///< the one that the resolutions hold for
    vArray<Resolution> resolutions;  ///< the last one of each material, by material id
    uint64_t lastMatrixKey = kNoKey;
    MatrixDescriptor lastMatrixDescriptor;
    /// The fewest slots that the array may grow to, whatever the last frame drew.
    static constexpr uint32_t kMinMatrixSlots = 4096;

    /// By matrix index: a flat array finds most descriptors, as nodes mostly have one material. It grows no further
    /// than twice the descriptors of the last frame, so that a list that draws a few nodes of many keeps it small.
    vArray<MatrixSlot> matrixSlots;
    uint32_t matrixSlotLimit = kMinMatrixSlots;
    uint32_t frameDescriptorCount = 0;  ///< made in this frame
    uint32_t frame = 1;
    uint32_t materialChanges = 0;  ///< the table's count of changes that the descriptors were made after
    ZUN::vHash<uint64_t, MatrixDescriptor, MatrixKeyHash> matrixDescriptors;  ///< the others, by matrix and material id
  };

  /// Until its first frame has ended, its array of node constants may reach every world matrix that exists.
  vDisplayList();
  /// A copy makes a pass state of its own.
  vDisplayList(const vDisplayList& other);
  vDisplayList& operator=(const vDisplayList& other);
  ~vDisplayList();

  /// Readies the list for a pass in this frame. The table must live until `ClearFrameCache`. Always true.
  bool SetPassDesc(uint32_t deviceIndex, const vRenderPassDesc& pass, vMaterialTable& materials);
  bool IsPassKeySame(uint32_t deviceIndex, const vRenderPassDesc& pass) const;
  const vRenderPassDesc& GetPassDesc() const { return m_passDesc; }
  vMaterialTable* GetMaterialTable() const { return m_materialTable; }
  vxRenderBatch* GetRenderBatch() const { return m_renderBatch; }
  void SetRenderBatch(vxRenderBatch* batch) { m_renderBatch = batch; }
  /// Has what the back-end turns down of the draws of the pass at `layerIndex`, in the list's batch, name their
  /// material. Once a frame, after SetRenderBatch.
  void NameDraws(uint32_t layerIndex) const;
  vShaderBindingTable* GetSBT() const { return m_bindingTable; }
  /// The back-end state made of the pass description; it lasts while the list serves an equal description.
  handletd<vRstState> GetPassState() const { return m_passState; }
  handletd<vDescriptorSet> GetPassDescriptorSet() const { return m_passDescriptorSet; }
  void SetSBT(vShaderBindingTable* table) { m_bindingTable = table; }

  /// Appends the packet and writes its node's constants. One without a material or a shader will draw nothing.
  void AddPacket(const vPacket& packet, vPushContext& context, vSemanticContext& semantics);
  uint32_t GetPacketCount() const { return m_packets.Count(); }
  /// Queues the key's run of packets among the draws of the pass at `layerIndex`, and forgets all packets.
  void AddSortKey(uint32_t layerIndex, vxRenderBatch* batch, const vSortKey& key);

  /// Queues one packet among the draws of the context's current pass.
  void PushPacket(const vPushContext& context, const ZUN::vUInt128& key, const vPacket& packet,
                  vSemanticContext& semantics);
  /// The same, but the node's semantics are appended to `writes`. The caller executes them before the commit, with
  /// the camera and the matrix set in its semantic context.
  void PushPacket(const vPushContext& context, const ZUN::vUInt128& key, const vPacket& packet,
                  vSemanticContext& semantics, DeferredWrites& writes);

  /// Makes one chain of commands of the packets, which it copies. Null when they give no command.
  const vxBatchRenderCommand* _PushPackets(vxRenderBatch* batch, const vGraphicPacket* first, uint32_t count,
                                           FrameCache& cache) const;
  FrameCache& GetFrameCache() { return m_frameCache; }

  /// The material's slot in the list's table.
  uint32_t GetMaterialID(const vMaterial* material, const vPushContext& context);
  /// The constants of a material on a node, written once a frame. `cameras` are the context's culling cameras.
  MatrixDescriptor GetMatrixDescriptors(uint32_t materialId, handletd<vRenderMatrix> matrix,
                                        const vArray<vCamera*>& cameras, vxResourceBatch* batch,
                                        vSemanticContext& semantics, DeferredWrites* writes = nullptr);

  /// Ends the list's frame, and that of its material table, which drops the materials in the bin.
  void ClearFrameCache(const RecycleBin& bin);
  /// Deletes the pass state. `next` is the description that the list is about to serve, if any.
  void ClearPersistentCache(const vRenderPassDesc* next);
  /// Moves the record's persistent constants blocks to `blocks`, for the caller to release.
  static void DeleteRuntimeMaterial(std::vector<vConstantsBlock::PersistentBlock>& blocks,
                                    PersistentRuntimeMaterial& record);

  static void RecordMaterialDeletion(const vMaterial* material);
  static const RecycleBin& GetRecycleBin();
  static void EmptyRecycleBin();
  /// Has every material table drop the materials in the bin, and empties it.
  static void ApplyRecycleBin();

 private:
  std::string NameDraw(const vxRenderState& state) const override;
  void CreatePassState();
  void DeletePassState();
  const PersistentRuntimeMaterial* FindDrawable(uint32_t materialId) const;
  /// Where the descriptor of the key goes: a slot of `matrixSlots` or of the hash, and whether it is new. Null when
  /// memory is exhausted.
  std::pair<MatrixDescriptor*, bool> FindMatrixDescriptor(handletd<vRenderMatrix> matrix, uint64_t key);
  /// Empties the slots and the hash of descriptors, whose sets may hold blocks that a material no longer has.
  void ForgetMatrixDescriptors();
  vGraphicPacket MakeGraphicPacket(const vPacket& packet, const vPushContext& context, vSemanticContext& semantics,
                                   DeferredWrites* writes);
  void PushRun(uint32_t layerIndex, vxRenderBatch* batch, ZUN::vUInt128 key, const vGraphicPacket* first,
               uint32_t count);
  vxRenderState ResolveState(const vGraphicPacket& packet, const PersistentRuntimeMaterial& record,
                             FrameCache& cache) const;

  vxRenderBatch* m_renderBatch = nullptr;
  vRenderPassDesc m_passDesc;
  FrameCache m_frameCache;
  vArray<vGraphicPacket> m_packets;
  handletd<vRstState> m_stateGroup;  // the pass's states override, not owned
  handletd<vRstState> m_passState;   // frame buffer, viewport, scissor and the next
  handletd<vDescriptorSet> m_passDescriptorSet;
  uint32_t m_deviceIndex = 0;
  vMaterialTable* m_materialTable = nullptr;
  vShaderBindingTable* m_bindingTable = nullptr;
};

/// The process-wide cache of display lists. Frame thread only.
namespace vGraphicsCore {

/// The next list of the device in this frame, ready for the pass. Lists are handed out in the same order every frame.
/// Null for an index of `kMaxDevices` or more.
VRENDER_API vDisplayList* GetDisplayListCache(uint32_t deviceIndex, const vRenderPassDesc& pass,
                                              vMaterialTable& materials);
/// Takes every list back, after the frame's commit.
VRENDER_API void ReleaseDisplayLists();
/// Destroys every list, between frames. It touches no material table.
VRENDER_API void ClearDisplayLists();

}  // namespace vGraphicsCore
