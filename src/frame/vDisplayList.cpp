// The life of a display list: its pass state, the end of its frame, and the recycle bin.

#include "frame/vDisplayList.h"

#include <algorithm>
#include <string>
#include <utility>

#include "effects/vEffect.h"
#include "graphics/vCmdGroupManager.h"
#include "graphics/vGraphicsCore.h"
#include "graphics/vStateRecorder.h"
#include "kernel/vImmortal.h"
#include "scene/vMaterial.h"
#include "scene/vMaterialTable.h"
#include "scene/vRenderMatrix.h"
#include "vMaterialNaming.h"

namespace {

/// Static objects may destroy materials as the process ends.
vDisplayList::RecycleBin& Bin() {
  static ZUN::vImmortal<vDisplayList::RecycleBin> s_recycleBin;
  return *s_recycleBin;
}

}  // namespace

// A first frame has no count to go by, and most scenes draw most of their nodes: the hash would otherwise find the
// constants of nearly every node of a large scene in its first frame, and grow step by step.
vDisplayList::vDisplayList() {
  m_frameCache.matrixSlotLimit = std::max(FrameCache::kMinMatrixSlots, vRenderMatrix::GetMatrixNumber() + 1);
}

vDisplayList::vDisplayList(const vDisplayList& other) { *this = other; }

vDisplayList& vDisplayList::operator=(const vDisplayList& other) {
  if (this == &other) return *this;
  m_renderBatch = other.m_renderBatch;
  m_passDesc = other.m_passDesc;
  m_frameCache = other.m_frameCache;
  m_packets = other.m_packets;
  m_stateGroup = other.m_stateGroup;
  m_deviceIndex = other.m_deviceIndex;
  m_materialTable = other.m_materialTable;
  m_bindingTable = other.m_bindingTable;
  DeletePassState();
  if (other.m_passState) CreatePassState();
  return *this;
}

vDisplayList::~vDisplayList() { DeletePassState(); }

bool vDisplayList::SetPassDesc(uint32_t deviceIndex, const vRenderPassDesc& pass, vMaterialTable& materials) {
  m_materialTable = &materials;
  m_stateGroup = pass.stateGroup;
  // The back-end state is made of the description alone: one that still stands serves again.
  if (m_passState && IsPassKeySame(deviceIndex, pass)) return true;
  m_deviceIndex = deviceIndex;
  m_passDesc = pass;
  DeletePassState();
  CreatePassState();
  return true;
}

bool vDisplayList::IsPassKeySame(uint32_t deviceIndex, const vRenderPassDesc& pass) const {
  return m_deviceIndex == deviceIndex && m_passDesc == pass;
}

void vDisplayList::CreatePassState() {
  vStateRecorder recorder;
  if (!m_passDesc.bindings.empty()) {
    vCommandData_Resource::CreateDescriptorSet(nullptr, m_passDesc.bindings, &m_passDescriptorSet);
    recorder.SetDescriptorSet(vDescriptorSet::EBindPoint::PassResources, m_passDescriptorSet);
  }

  // Display lists draw over the whole depth range, whatever the pass says.
  vViewport viewport = m_passDesc.viewport;
  viewport.minDepth = 0;
  viewport.maxDepth = 1;
  recorder.SetViewports({.count = 1, .viewports = {viewport}});
  if (m_passDesc.flags & vRenderPassDesc::kScissor)
    recorder.SetScissors({.count = 1, .scissors = {m_passDesc.scissor}});
  recorder.SetFramebuffer({.frameBuffer = m_passDesc.frameBuffer, .mode = m_passDesc.frameBufferMode});
  vCmdGroupManager::CreateStateCommand(recorder, m_passState);
}

void vDisplayList::DeletePassState() {
  if (m_passDescriptorSet) vGraphicsCore::DeleteDescriptorSet(nullptr, std::exchange(m_passDescriptorSet, {}));
  if (m_passState) vCmdGroupManager::Delete(std::exchange(m_passState, {}));
}

void vDisplayList::ForgetMatrixDescriptors() {
  FrameCache& cache = m_frameCache;
  cache.lastMatrixKey = FrameCache::kNoKey;
  // Every slot of the array is now older than the cache's frame. One in four billion times, the count starts over.
  if (++cache.frame == 0) {
    cache.matrixSlots = {};
    cache.frame = 1;
  }
  if (cache.matrixDescriptors.Count() != 0) cache.matrixDescriptors.Clear();
}

void vDisplayList::ClearFrameCache(const RecycleBin& bin) {
  m_packets.Clear();
  m_frameCache.batch = nullptr;
  m_frameCache.resolutions.Clear();
  FrameCache& cache = m_frameCache;
  cache.matrixSlotLimit = std::max(FrameCache::kMinMatrixSlots, 2 * std::min(cache.frameDescriptorCount, 0x7FFFFFFFu));
  cache.frameDescriptorCount = 0;
  // The next frame will be much like this one: make its room in one step.
  const uint32_t descriptorCount = cache.matrixDescriptors.Count();
  ForgetMatrixDescriptors();
  if (cache.matrixSlots.Count() > cache.matrixSlotLimit) cache.matrixSlots = {};
  cache.matrixDescriptors.Rehash(descriptorCount);

  if (!m_materialTable) return;
  m_materialTable->ClearTableForFrame();
  if (!bin.IsEmpty()) m_materialTable->DeleteMaterials(bin);
}

void vDisplayList::ClearPersistentCache(const vRenderPassDesc* next) {
  if (!next || next->shaderOptions != m_passDesc.shaderOptions) m_passDesc = {};
  m_stateGroup = {};
  DeletePassState();
}

void vDisplayList::DeleteRuntimeMaterial(std::vector<vConstantsBlock::PersistentBlock>& blocks,
                                         PersistentRuntimeMaterial& record) {
  for (uint32_t slot = 0; slot < vConstantsBlockSet::kSlotCount; ++slot) {
    vConstantsBlock::Handle& block = record.constants.blocks[slot];
    if ((record.constants.mask & 1u << slot) && vConstantsBlock::IsPersistent(block))
      blocks.push_back(vConstantsBlock::ToPersistentBlock(std::exchange(block, {})));
  }
  record.constants.mask = 0;
}

void vDisplayList::RecordMaterialDeletion(const vMaterial* material) { Bin().Append(material); }

const vDisplayList::RecycleBin& vDisplayList::GetRecycleBin() { return Bin(); }

void vDisplayList::EmptyRecycleBin() { Bin().Clear(); }

void vDisplayList::ApplyRecycleBin() {
  if (Bin().IsEmpty()) return;
  vMaterialTable::DeleteMaterialsEverywhere(Bin());
  EmptyRecycleBin();
}

void vDisplayList::NameDraws(uint32_t layerIndex) const {
  constexpr ZUN::vUInt128 kBelowStage = ZUN::vUInt128::Mask(64 + vSortKey::kStageShift);
  const ZUN::vUInt128 first{.high = vSortKey::StageBits(layerIndex, vSortKey::Stage::DisplayList)};
  vGraphicsCore::NameDraws(m_renderBatch, first, first | kBelowStage, this);
}

std::string vDisplayList::NameDraw(const vxRenderState& state) const {
  // A state is the material's whole, so the one whose last resolution it is drew it; materials that share a program
  // and resources are named together, as each would be turned down alike.
  constexpr auto kResources = static_cast<size_t>(vDescriptorSet::EBindPoint::MaterialResources);
  const auto& resolutions = m_frameCache.resolutions;
  std::string names;
  uint32_t count = 0;
  constexpr uint32_t kMaxNamed = 3;
  for (const bool exact : {true, false}) {
    for (uint32_t id = 0; id < resolutions.Count() && count < kMaxNamed; ++id) {
      const vxRenderState& drawn = resolutions[id].state;
      const bool matches = exact ? drawn == state
                                 : drawn.shaderPipeline == state.shaderPipeline &&
                                       drawn.descriptorSets[kResources] == state.descriptorSets[kResources];
      const PersistentRuntimeMaterial* record = matches ? FindDrawable(id) : nullptr;
      if (!record || !record->runtimeMaterial.material) continue;
      names += (count++ == 0 ? "" : ", or ") + DescribeMaterial(*record->runtimeMaterial.material);
    }
    if (count != 0) break;
  }
  return names;
}
