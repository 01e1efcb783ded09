/*
 * Collects a frame's commands with their sort keys, and puts them in order for replay. States are
 * merged from groups by priority and interned, so that a command holds only small references to
 * them; closures are kept in a side list that commands index. Sort reuses the order of an earlier
 * frame when the same keys come again, and otherwise sorts the entries. Reset empties the batch
 * for the next frame.
 */
#include "graphics/vulkan/commands/RenderBatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <utility>

#include "graphics/vulkan/Backend.h"
#include "kernel/vPageMapping.h"

using namespace gfx;

namespace {

constexpr size_t kPageSize = size_t{256} * 1024;

int32_t ToPixels(float value) {
  constexpr float kLimit = 1 << 20;
  // Rounds halves upward: 2.5 gives 3 and -2.5 gives -2. Clamping comes first because converting
  // an out-of-range float to an integer is undefined; NaN, which would pass through the clamp,
  // becomes 0.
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
    // Has to come before the Rank call below, which fills blend[0]. The colour thus comes from the
    // group that gave the first blend state.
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
    // Keeps the two handles of highest priority: groups that give A, none, B and C leave A and B.
    if (!ranked[0]) {
      ranked[0] = handle;
    } else if (!ranked[1]) {
      ranked[1] = handle;
    }
  }

  void AddTarget(const StateGroup& group) {
    // A separate flag records that a frame buffer was set, so a group that names handle 0 still
    // wins over later ones.
    if (group.frameBuffer && !std::exchange(m_hasFrameBuffer, true)) {
      target.frameBuffer = group.frameBuffer->frameBuffer;
      if (group.frameBuffer->mode == vStereoType::Right) target.flags |= TargetState::kRightEye;
    }
    // Viewport and scissor have flags of their own, so they may come from different groups.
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
    // Handles that name no live group are skipped, and the remaining groups still apply.
    if (const StateGroup* group = m_backend.stateGroups.Find(handle)) merger.Add(*group);
  }

  const auto target = m_targetStates.Intern(merger.target);
  const auto selection = m_stateSelections.Intern(merger.selection);
  // Either table may be full. The default state returned then refers to no interned entry of this
  // call.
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
  // The command stores the closure's index, taken before the push, so the first is 0. An index
  // stays valid when the vector grows, where a pointer would not.
  command->draw = {vRstCommand::Operation, vRenderCommand::Action::From(static_cast<uint32_t>(m_operations.size()))};
  m_operations.push_back(std::move(operation));
  Push(key, command);
}

vxRenderBatch::SortedEntries vxRenderBatch::Sort() {
  if (m_heldCount > 0) {
    // Held commands already lie in sorted order, with their keys in m_sort. If they make up the
    // whole of the remembered sequence, that order is the answer and no sorting is needed;
    // otherwise they become ordinary entries first.
    if (m_heldCount == m_commandsInOrder.size() && m_sort.IsWholeRepeat())
      return {m_sort.GetKeys(), m_sort.GetOrder(), m_commandsInOrder};
    _WriteHeld();
  }
  const auto isBefore = [](const Entry& a, const Entry& b) {
    if (a.key.high != b.key.high) return a.key.high < b.key.high;
    // The sequence number breaks ties, so commands with equal keys run in the order they were
    // pushed, though std::ranges::sort alone does not promise that.
    return a.key.low != b.key.low ? a.key.low < b.key.low : a.sequence < b.sequence;
  };
  if (std::ranges::is_sorted(m_entries, isBefore)) return {m_entries};
  // Below this many, comparing is cheaper than counting.
  constexpr size_t kFewestCounted = 256;
  if (m_entries.size() >= kFewestCounted) {
    if (const auto sorted = m_sort.Sort(m_entries); sorted.isSorted) {
      // A sorted result comes either as a separate order over untouched entries or, with an empty
      // order, as the entries themselves. Should the counting sort give up, the comparison sort
      // below takes over.
      if (!sorted.order.empty()) return {m_entries, sorted.order};
      _MakeRoomInOrder();
      return {m_entries};
    }
  }
  std::ranges::sort(m_entries, isBefore);
  return {m_entries};
}

void vxRenderBatch::_MakeRoomInOrder() {
  try {
    // Makes one slot for each remembered key, so that commands can later be held by their sorted
    // position.
    m_commandsInOrder.resize(m_sort.GetRememberedCount());
  } catch (const std::bad_alloc&) {
    m_commandsInOrder.clear();  // the commands are then found through the entries
  }
}

void vxRenderBatch::_GrowEntries() {
  // A first frame grows the entries from none to the scene's draws, each time into new memory: the push fills the room
  // that a thread of the batch's own maps meanwhile, rather than stop on a fault at each page. The room being mapped
  // must stay until that is done.
  constexpr size_t kFewestEntries = 64;
  m_entryRoomMapper.Wait();
  const size_t count = m_entries.size();
  // Capacity at least doubles, starting from 64: 64, 128, 256.
  m_entries.reserve(std::max(kFewestEntries, 2 * count));
  const size_t room = (m_entries.capacity() - count) * sizeof(Entry);
  // Only the unused part past the existing entries is mapped, and small rooms are left to ordinary
  // page faults.
  if (room >= ZUN::kFewestBytesToMap) m_entryRoomMapper.Map(m_entries.data() + count, room);
}

void vxRenderBatch::_WriteHeld() {
  // Reserving may free the memory that the mapper's thread is still working on, so it must be done
  // first.
  m_entryRoomMapper.Wait();
  m_entries.reserve(m_entries.size() + m_heldCount);
  const std::span<const ZUN::vUInt128> keys = m_sort.GetKeys();
  // Walks the commands in push order: GetPosition turns a push place into the sorted slot that
  // holds the command. The place becomes the sequence number, which keeps ties as they were.
  for (uint32_t place = 0; place < m_heldCount; ++place)
    m_entries.push_back({keys[place], m_commandsInOrder[m_sort.GetPosition(place)], place});
  // The commands are now among the entries; leaving the count would add them twice.
  m_heldCount = 0;
}

void vxRenderBatch::Reset() {
  // Entries point to commands in m_memory, and commands hold indices into the state tables and the
  // operations, so all of these have to be emptied together.
  m_entries.clear();
  m_heldCount = 0;
  m_sort.ForgetAdded();
  m_targetStates.Reset();
  m_stateSelections.Reset();
  m_operations.clear();
  m_finalOperations.clear();
  m_memory.Reset();
  context = {};
  openTimers.clear();
  m_origins.clear();
  m_drawNamers.clear();
}

void vxRenderBatch::NameOrigin(const ZUN::vUInt128& first, const ZUN::vUInt128& last, const char* origin) {
  const auto same =
      std::ranges::find_if(m_origins, [&](const Origin& named) { return named.first == first && named.last == last; });
  if (same == m_origins.end())
    m_origins.push_back({first, last, origin});
  else if (same->origin != origin)
    same->origin = nullptr;
}

void vxRenderBatch::NameDraws(const ZUN::vUInt128& first, const ZUN::vUInt128& last,
                              const vGraphicsCore::vDrawNamer* namer) {
  // The namer is not owned, and has to stay alive until Reset.
  if (namer) m_drawNamers.push_back({first, last, namer});
}

std::string vxRenderBatch::NameDraw(const ZUN::vUInt128& key, const vxRenderState& state) const {
  for (const DrawNamer& named : m_drawNamers) {
    // Both ends of a range are inclusive. Where ranges overlap, the namer registered first is
    // asked first, and an empty answer passes the question on.
    if (named.first > key || key > named.last) continue;
    if (std::string name = named.namer->NameDraw(state); !name.empty()) return name;
  }
  return {};
}

const char* vxRenderBatch::FindOrigin(const ZUN::vUInt128& key) const {
  const Origin* found = nullptr;
  for (const Origin& named : m_origins) {
    // With ranges 10 to 20 and 15 to 30, key 12 finds the first, while key 17 lies in both and
    // gives null.
    if (named.first > key || key > named.last) continue;
    if (found) return nullptr;  // ranges that overlap do not tell whose it is
    found = &named;
  }
  return found ? found->origin : nullptr;
}
