#include "graphics/vulkan/commands/RenderBatch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <numeric>

#include "graphics/vulkan/Backend.h"

using namespace gfx;

namespace {

constexpr size_t kPageSize = 256 * 1024;

int32_t ToPixels(float value) {
  constexpr float kLimit = 1 << 20;
  return std::isnan(value) ? 0 : static_cast<int32_t>(std::floor(std::clamp(value, -kLimit, kLimit) + 0.5f));
}

template <class Rectangle>
std::array<int32_t, 4> ToPixels(const Rectangle& rectangle) {
  return {ToPixels(rectangle.x), ToPixels(rectangle.y), ToPixels(rectangle.width), ToPixels(rectangle.height)};
}

/// Takes from each group, in order of priority, what no earlier one has set.
class StateMerger {
 public:
  void Add(const StateGroup& group) {
    AddTarget(group);
    if (!selection.blend[0] && group.blend) selection.blendColor = group.blendColor;
    Rank(selection.blend, group.blend);
    Rank(selection.depthStencil, group.depthStencil);
    Rank(selection.rasterizer, group.rasterizer);
    if (!state.shaderPipeline) state.shaderPipeline = group.pipeline;
    for (size_t i = 0; i < state.descriptorSets.size(); ++i) {
      if (!state.descriptorSets[i]) state.descriptorSets[i] = group.descriptorSets[i];
    }
  }

  TargetState target;
  StateSelection selection;
  vxRenderState state;

 private:
  template <class Handle>
  static void Rank(std::array<Handle, 2>& ranked, Handle handle) {
    if (!ranked[0]) {
      ranked[0] = handle;
    } else if (!ranked[1]) {
      ranked[1] = handle;
    }
  }

  void AddTarget(const StateGroup& group) {
    if (group.frameBuffer && !std::exchange(m_hasFrameBuffer, true)) {
      target.frameBuffer = group.frameBuffer->frameBuffer;
      if (group.frameBuffer->mode == vStereoType::Right) target.flags |= TargetState::kRightEye;
    }
    if (group.viewport && !(target.flags & TargetState::kHasViewport)) {
      target.flags |= TargetState::kHasViewport;
      target.viewport = ToPixels(*group.viewport);
      target.depthRange = {group.viewport->minDepth, group.viewport->maxDepth};
    }
    if (group.scissor && !(target.flags & TargetState::kHasScissor)) {
      target.flags |= TargetState::kHasScissor;
      target.scissor = ToPixels(*group.scissor);
    }
  }

  bool m_hasFrameBuffer = false;
};

using Entries = std::vector<vxRenderBatch::Entry>;

uint8_t KeyByte(const ZUN::vUInt128& key, uint32_t index) {
  return static_cast<uint8_t>((index < sizeof key.low ? key.low : key.high) >> index % sizeof key.low * CHAR_BIT);
}

/// A stable sort, with one pass for each byte in which keys differ. It declines where comparing is faster.
bool RadixSort(Entries& entries, Entries& scratch) {
  constexpr size_t kMinEntries = 1024;
  constexpr uint32_t kMaxPasses = 8;
  if (entries.size() < kMinEntries) return false;

  ZUN::vUInt128 differing;
  for (const auto& entry : entries) {
    differing.low |= entry.key.low ^ entries.front().key.low;
    differing.high |= entry.key.high ^ entries.front().key.high;
  }
  std::array<uint32_t, sizeof differing> bytes;
  uint32_t passes = 0;
  for (uint32_t byte = 0; byte < bytes.size(); ++byte) {
    if (KeyByte(differing, byte) != 0) bytes[passes++] = byte;
  }
  if (passes > kMaxPasses) return false;

  scratch.resize(entries.size());
  for (const uint32_t byte : std::span(bytes).first(passes)) {
    std::array<uint32_t, 1 << CHAR_BIT> counts{}, places;
    for (const auto& entry : entries) ++counts[KeyByte(entry.key, byte)];
    std::exclusive_scan(counts.begin(), counts.end(), places.begin(), 0u);
    for (const auto& entry : entries) scratch[places[KeyByte(entry.key, byte)]++] = entry;
    entries.swap(scratch);
  }
  return true;
}

}  // namespace

vxRenderBatch::vxRenderBatch(Backend& backend)
    : m_backend(backend), m_memory(kPageSize, sizeof(vxBatchRenderCommand)) {}

vxBatchRenderCommand* vxRenderBatch::AllocateCommand() {
  void* memory = Allocate(sizeof(vxBatchRenderCommand), alignof(vxBatchRenderCommand));
  return memory ? new (memory) vxBatchRenderCommand : nullptr;
}

vxRenderState vxRenderBatch::ResolveState(std::span<const handletd<vRstState>> groups,
                                          handletd<vStatesOverride> override) {
  StateMerger merger;
  merger.selection.override = override;
  for (const handletd<vRstState> handle : groups) {
    if (const StateGroup* group = m_backend.stateGroups.Find(handle)) merger.Add(*group);
  }

  const auto target = m_targetStates.Intern(merger.target);
  const auto selection = m_stateSelections.Intern(merger.selection);
  if (!target || !selection) {
    Refuse("commands were dropped: too many different states in one frame");
    return {};
  }
  merger.state.targetState = *target;
  merger.state.pipelineState = *selection;
  return merger.state;
}

void vxRenderBatch::PushOperation(const ZUN::vUInt128& key, Operation operation) {
  vxBatchRenderCommand* command = AllocateCommand();
  if (!command) return;
  command->draw = {vRstCommand::Operation, vRenderCommand::Action::From(static_cast<uint32_t>(m_operations.size()))};
  m_operations.push_back(std::move(operation));
  Push(key, command);
}

std::span<const vxRenderBatch::Entry> vxRenderBatch::Sort() {
  const auto isBefore = [](const Entry& a, const Entry& b) {
    if (a.key.high != b.key.high) return a.key.high < b.key.high;
    return a.key.low != b.key.low ? a.key.low < b.key.low : a.sequence < b.sequence;
  };
  if (!std::ranges::is_sorted(m_entries, isBefore) && !RadixSort(m_entries, m_sortScratch)) {
    std::ranges::sort(m_entries, isBefore);
  }
  return m_entries;
}

void vxRenderBatch::Reset() {
  m_entries.clear();
  m_targetStates.Reset();
  m_stateSelections.Reset();
  m_operations.clear();
  m_finalOperations.clear();
  m_memory.Reset();
  context = {};
  openTimers.clear();
}
