// The path of every draw: from a packet to its constants, its state and its commands.

#include <algorithm>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include "effects/vSemanticContext.h"
#include "frame/vDisplayList.h"
#include "frame/vPushContext.h"
#include "graphics/vCmdGroupManager.h"
#include "graphics/vGraphicsCore.h"
#include "scene/vMaterialTable.h"
#include "scene/vRenderMatrix.h"

namespace {

/// Writes the block's defaults now and leaves its semantics to the caller.
void DeferBlock(vSemanticContext& semantics, const vDynamicCBDesc& buffer, uint32_t deviceIndex,
                vConstantsBlock::Handle block, bool perEye, vDisplayList::DeferredWrites& writes) {
  // Only data and size are passed on, without the writer lists, so this writes the default bytes
  // alone. Each list that is not empty then becomes one deferred entry for the same block.
  vSemanticHelper::WriteBlock(semantics, {.data = buffer.data, .size = buffer.size}, deviceIndex, block, false);
  for (const vArray<vSemanticWriter>* writers : {&buffer.otherWriters, &buffer.viewWriters, &buffer.nodeWriters})
    if (!writers->IsEmpty()) writes.Append({*writers, block, deviceIndex, buffer.size, perEye});
}

// Adds the shader's per-node blocks to the constants, which already hold those of the material.
// Without a write list the blocks are complete on return; with one, their semantics are still to
// be written.
void AddNodeBlocks(vSemanticContext& semantics, const vRuntimeShader& shader, uint32_t deviceIndex,
                   vConstantsBlockSet::Desc& constants, vDisplayList::DeferredWrites* writes) {
  for (const vDynamicCBDesc& buffer : shader.semanticConstantBuffers) {
    // A binding past the last slot would index outside the block array and shift the mask bit too
    // far.
    if (!buffer.IsPerNode() || buffer.size == 0 || buffer.binding >= vConstantsBlockSet::kSlotCount) continue;
    // Binding 3 sets bit 3, which adds 8 to the mask.
    constants.mask |= 1u << buffer.binding;
    vConstantsBlock::Handle& block = constants.blocks[buffer.binding];
    // When this succeeds, the block needs no further creation or writing. It is not tried for
    // deferred writes, which need the general path below.
    if (!writes && vSemanticHelper::CreateNodeBlock(semantics, buffer, deviceIndex, block)) continue;
    if (!vSemanticHelper::CreateBlock(semantics, buffer, deviceIndex, block)) continue;
    // Asked now and stored with the deferred write, because GetMatrixDescriptors clears the matrix
    // and camera in the semantics once this returns.
    const bool perEye = vSemanticHelper::IsPerEye(semantics);
    if (writes)
      DeferBlock(semantics, buffer, deviceIndex, block, perEye, *writes);
    else
      vSemanticHelper::WriteBlock(semantics, buffer, deviceIndex, block, perEye);
  }
}

/// Commands that run in order under one key.
class CommandChain {
 public:
  explicit CommandChain(vxRenderBatch* batch) : m_batch(batch) {}

  /// Does nothing without an action.
  void Append(const vRstDraw* action, const vxRenderState& state, handletd<vRstMesh> mesh = {},
              handletd<vConstantsBlockSet> constants = {}) {
    // The allocation is given the previous command, as callers hand on just the first one and the
    // rest must be reached from it. A failed allocation leaves the chain as it was.
    vxBatchRenderCommand* command = action ? vGraphicsCore::AllocateRenderCommand(m_batch, m_last) : nullptr;
    if (!command) return;
    command->state = state;
    command->mesh = mesh;
    command->constants = constants;
    command->draw = *action;
    if (!m_first) m_first = command;
    m_last = command;
  }

  // Null if nothing was appended.
  const vxBatchRenderCommand* GetFirst() const { return m_first; }

 private:
  vxRenderBatch* m_batch;
  vxBatchRenderCommand* m_first = nullptr;
  vxBatchRenderCommand* m_last = nullptr;
};

}  // namespace

// Material and constants are resolved here, so the later AddSortKey needs only a range of finished
// packets.
void vDisplayList::AddPacket(const vPacket& packet, vPushContext& context, vSemanticContext& semantics) {
  m_packets.Append(MakeGraphicPacket(packet, context, semantics, nullptr));
}

void vDisplayList::AddSortKey(uint32_t layerIndex, vxRenderBatch* batch, const vSortKey& key) {
  // The sum is taken in 64 bits: 0xFFFFFFFF + 2 would wrap to 1 in 32 bits and pass the test. A
  // range that does not fit draws nothing.
  if (uint64_t{key.firstPacket} + key.packetCount <= m_packets.Count())
    PushRun(layerIndex, batch, key.key, m_packets.Data() + key.firstPacket, key.packetCount);
  // Cleared in either case, so firstPacket counts from the previous AddSortKey and one key uses up
  // all packets added since.
  m_packets.Clear();
}

void vDisplayList::PushPacket(const vPushContext& context, const ZUN::vUInt128& key, const vPacket& packet,
                              vSemanticContext& semantics) {
  const vGraphicPacket graphic = MakeGraphicPacket(packet, context, semantics, nullptr);
  // The packet may live on the stack, since _PushPackets copies what it needs into the commands
  // before it returns.
  PushRun(context.layerIndex, context.renderBatch, key, &graphic, 1);
}

void vDisplayList::PushPacket(const vPushContext& context, const ZUN::vUInt128& key, const vPacket& packet,
                              vSemanticContext& semantics, DeferredWrites& writes) {
  // The caller must carry out the collected writes; until then the new node blocks hold just their
  // defaults.
  const vGraphicPacket graphic = MakeGraphicPacket(packet, context, semantics, &writes);
  PushRun(context.layerIndex, context.renderBatch, key, &graphic, 1);
}

void vDisplayList::PushRun(uint32_t layerIndex, vxRenderBatch* batch, ZUN::vUInt128 key, const vGraphicPacket* first,
                           uint32_t count) {
  constexpr uint64_t kBelowStage = (uint64_t{1} << vSortKey::kStageShift) - 1;
  // The caller's bits below the stage are kept, while layer and stage are replaced. NameDraws
  // finds the draws of this list by that same key range.
  key.high = (key.high & kBelowStage) | vSortKey::StageBits(layerIndex, vSortKey::Stage::DisplayList);
  vGraphicsCore::PushRenderCommand(batch, key, _PushPackets(batch, first, count, m_frameCache));
}

vGraphicPacket vDisplayList::MakeGraphicPacket(const vPacket& packet, const vPushContext& context,
                                               vSemanticContext& semantics, DeferredWrites* writes) {
  // The material goes first: pushing it may alter the table, and GetMatrixDescriptors must see the
  // change count that results.
  const uint32_t materialId = GetMaterialID(packet.material, context);
  return {.draw = packet.draw,
          .matrixDescriptor = GetMatrixDescriptors(materialId, packet.matrix, context.cullingCameras,
                                                   context.resourceBatch, semantics, writes),
          .materialId = materialId,
          .packetAction = packet.packetAction,
          .stateCommand = packet.stateCommand,
          .stateOverride = packet.stateOverride,
          .mesh = packet.mesh,
          .rasterizerAction = packet.rasterizerAction};
}

uint32_t vDisplayList::GetMaterialID(const vMaterial* material, const vPushContext& context) {
  return m_materialTable ? m_materialTable->PushMaterial(context, material, m_passDesc) : vMaterialTable::kNoSlot;
}

// Returns null for a missing slot or a material without a shader, and callers then skip the draw.
// The slot test also covers a list without a table, for which GetMaterialID gives kNoSlot.
const PersistentRuntimeMaterial* vDisplayList::FindDrawable(uint32_t materialId) const {
  if (materialId == vMaterialTable::kNoSlot) return nullptr;
  const PersistentRuntimeMaterial& record = m_materialTable->GetMaterial(materialId);
  return record.runtimeMaterial.shader ? &record : nullptr;
}

// Finds or makes the constants for one pair of matrix and material. It looks at the last pair
// first, then at the frame's cache, and fills a new entry in place. An empty descriptor is
// returned if the material cannot be drawn or the cache has no room.
vDisplayList::MatrixDescriptor vDisplayList::GetMatrixDescriptors(uint32_t materialId, handletd<vRenderMatrix> matrix,
                                                                  const vArray<vCamera*>& cameras,
                                                                  vxResourceBatch* batch, vSemanticContext& semantics,
                                                                  DeferredWrites* writes) {
  const PersistentRuntimeMaterial* record = FindDrawable(materialId);
  if (!record) return {};

  FrameCache& cache = m_frameCache;
  // Cached descriptors were made from the constants of the material records, so a change in the
  // table invalidates them all, the last one included. Hence this comes before the comparison of
  // keys.
  if (const uint32_t changes = m_materialTable->GetChangeCount(); changes != cache.materialChanges) {
    cache.materialChanges = changes;
    ForgetMatrixDescriptors();
  }
  // Matrix 5 with material 3 gives 0x0000000500000003, so no two pairs share a key.
  const uint64_t key = uint64_t{matrix.value} << 32 | materialId;
  if (key == cache.lastMatrixKey) return cache.lastMatrixDescriptor;

  const auto [descriptor, isNew] = FindMatrixDescriptor(matrix, key);
  if (!descriptor) return {};
  if (isNew) {
    semantics.worldMatrix = matrix;
    // A camera index outside the array gives no camera.
    semantics.camera = m_passDesc.cullingCamera < cameras.Count() ? cameras[m_passDesc.cullingCamera] : nullptr;
    semantics.reserved = record->runtimeMaterial.material;
    semantics.resourceBatch = batch;

    const vRuntimeShader& shader = *record->runtimeMaterial.shader;
    // A copy, so that the blocks of this node do not end up in the record shared by all nodes of
    // the material.
    vConstantsBlockSet::Desc constants = record->constants;
    AddNodeBlocks(semantics, shader, m_deviceIndex, constants, writes);
    vGraphicsCore::CreateConstantsBlockSet(batch, constants, m_deviceIndex, shader.pipelineType, descriptor);

    // Cleared so that the next user of the shared semantics does not pick up this node.
    semantics.worldMatrix = {};
    semantics.camera = nullptr;
    semantics.reserved = nullptr;
  }
  cache.lastMatrixKey = key;
  return cache.lastMatrixDescriptor = *descriptor;
}

// Each matrix index has one slot, taken by the first material that asks in a frame; others go to
// the hash. With matrix 7, material 3 gets slot 7, and material 4 finds another key there and is
// hashed. When the flag is true, the caller must fill the descriptor.
std::pair<vDisplayList::MatrixDescriptor*, bool> vDisplayList::FindMatrixDescriptor(handletd<vRenderMatrix> matrix,
                                                                                   uint64_t key) {
  FrameCache& cache = m_frameCache;
  const uint32_t index = vRenderMatrix::IsValidHandle(matrix) && !vRenderMatrix::IsVolatile(matrix)
                             ? vRenderMatrix::GetIndex(matrix)
                             : 0;
  // The array grows to the largest index once, in the first frames; volatile and identity matrices take the hash. Its
  // room is made for the limit at once: growing it step by step copied what the frame had just written into memory
  // that it then touched anew, and room that no index reaches takes no memory.
  if (index != 0 && index < cache.matrixSlotLimit &&
      (index < cache.matrixSlots.Count() ||
       (cache.matrixSlots.EnsureCapacity(std::max(uint64_t{index} + 1, uint64_t{cache.matrixSlotLimit})) &&
        cache.matrixSlots.Resize(index + 1)))) {
    FrameCache::MatrixSlot& slot = cache.matrixSlots[index];
    // A slot from an older frame counts as empty, so ForgetMatrixDescriptors can drop them all by
    // advancing the frame number.
    if (slot.frame != cache.frame) {
      slot = {.key = key, .frame = cache.frame};
      // ClearFrameCache sets the next slot limit from this count: 3000 new descriptors give 6000,
      // unless the minimum is higher.
      ++cache.frameDescriptorCount;
      return {&slot.descriptor, true};
    }
    if (slot.key == key) return {&slot.descriptor, false};
  }
  const auto [entry, isNew] = cache.matrixDescriptors.Insert(key, {});
  cache.frameDescriptorCount += isNew;
  return {entry ? &entry->value : nullptr, isNew};
}

// Resolves the packet's state groups, or returns the last result for this material if groups and
// override are unchanged. The record must have a shader, which FindDrawable ensures.
vxRenderState vDisplayList::ResolveState(const vGraphicPacket& packet, const PersistentRuntimeMaterial& record,
                                         FrameCache& cache) const {
  const vRuntimeMaterial& material = record.runtimeMaterial;
  const std::array groups{packet.stateCommand, material.stateCommand, m_passState, m_stateGroup,
                          material.shader->stateCommand};

  // Nodes arrive in any order, so the last resolution is kept for each material and not just for the last packet.
  const uint32_t count = packet.materialId + 1;
  // Material 9 needs 10 entries. If the array cannot grow, the state is still resolved, just not
  // remembered.
  if (count > cache.resolutions.Count() &&
      !(cache.resolutions.EnsureCapacity(count) && cache.resolutions.Resize(count)))
    return vGraphicsCore::ResolveRenderState(cache.batch, groups, packet.stateOverride);

  FrameCache::Resolution& last = cache.resolutions[packet.materialId];
  // As bytes: an array of handles compares one by one, and this is on the path of every draw.
  using Groups = decltype(last.groups);
  // Comparing bytes is valid only for equal types without padding, whose contents could differ
  // between equal values.
  static_assert(std::is_same_v<Groups, std::remove_const_t<decltype(groups)>> &&
                std::has_unique_object_representations_v<Groups>);
  if (std::memcmp(&last.groups, &groups, sizeof groups) != 0 || last.override != packet.stateOverride)
    last = {groups, packet.stateOverride, vGraphicsCore::ResolveRenderState(cache.batch, groups, packet.stateOverride)};
  return last.state;
}

const vxBatchRenderCommand* vDisplayList::_PushPackets(vxRenderBatch* batch, const vGraphicPacket* first,
                                                       uint32_t count, FrameCache& cache) const {
  // Remembered states were resolved for the previous batch, so another batch starts afresh. The
  // new batch must be stored before ResolveState reads it from the cache.
  if (std::exchange(cache.batch, batch) != batch) cache.resolutions.Clear();

  CommandChain chain(batch);
  for (const vGraphicPacket& packet : std::span(first, count)) {
    const PersistentRuntimeMaterial* record = FindDrawable(packet.materialId);
    if (!record) continue;

    const vxRenderState state = ResolveState(packet, *record, cache);
    // For each packet the order is packet action, rasterizer action, draw, all under one state.
    // The packet action gets neither mesh nor constants.
    if (packet.packetAction) chain.Append(vCmdGroupManager::GetAction(packet.packetAction), state);
    if (packet.rasterizerAction)
      chain.Append(vCmdGroupManager::GetAction(packet.rasterizerAction), state, packet.mesh, packet.matrixDescriptor);
    chain.Append(packet.draw.value, state, packet.mesh, packet.matrixDescriptor);
  }
  // Null if no packet could be drawn.
  return chain.GetFirst();
}
