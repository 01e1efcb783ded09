/*
 * Carves one mapped buffer into constants blocks and records the sets of blocks that draws name.
 * CreateBlock goes through the Take functions to TakeChunk, which makes the buffer on first use,
 * prefers finished chunks to fresh ones and waits for the device as a last resort. EndFrame files
 * the frame's chunks and released blocks under its number, and Reclaim brings them back once that
 * frame has finished. Unit 0 lies in the reserved first chunk, so 0 can mean failure.
 */
#include "graphics/vulkan/programs/ConstantsPool.h"

#include <algorithm>
#include <cstring>

#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/spirv/BlockAddressing.h"

namespace gfx {
namespace {

constexpr uint32_t kUnit = vConstantsBlock::kAlignment;
constexpr uint32_t kAddressableUnits = vConstantsBlock::kOffsetMask + 1;
constexpr uint32_t kSetTagStep = 1u << 28;
constexpr uint32_t kSetIndexMask = kSetTagStep - 1;
constexpr uint32_t kSlotMask = (1u << vConstantsBlockSet::kSlotCount) - 1;
static_assert(kUnit == BlockWord::kViewStrideUnit);

constexpr uint32_t DivideUp(uint32_t value, uint32_t divisor) { return (value + divisor - 1) / divisor; }
constexpr uint32_t UnitOf(vConstantsBlock::Handle block) { return block.value & vConstantsBlock::kOffsetMask; }

}  // namespace

bool ConstantsPool::Reserve() {
  if (m_mapped) return true;
  if (m_isUnavailable) return false;
  const LockedBackend lock;
  constexpr uint32_t kFewestUnits = 16 * kChunkUnits;
  for (uint32_t units = kAddressableUnits; units >= kFewestUnits; units /= 2) {
    auto storage =
        Buffer::Create(m_backend, vk::DeviceSize{units} * kUnit, MemoryUsage::Upload, kUnit, FailureReport::Silent);
    if (!storage) continue;
    // Reserve takes a non-null m_mapped as the sign that the buffer exists. Both values are read
    // before the storage is moved into its record.
    m_mapped = storage->GetMapped();
    m_address = storage->GetAddress();
    m_buffer = m_backend.buffers.Add({std::move(storage)});
    // The last chunk stays unused, so that a shader's block may be larger than the one it is given.
    m_capacity = units - kChunkUnits;
    // Left uninitialized: TakeChunk clears the entries of each fresh chunk, and FindInfo reads
    // none past m_untouched.
    m_infos = std::make_unique_for_overwrite<BlockInfo[]>(units);
    std::memset(m_mapped, 0, size_t{kChunkUnits} * kUnit);
    return true;
  }
  // Tried again in the next frame, not for every block of this one.
  m_isUnavailable = true;
  Refuse("out of memory for constants blocks, even for %u MiB: what needs them is not drawn",
         kFewestUnits * kUnit / (1u << 20));
  return false;
}

ConstantsPool::Handle ConstantsPool::CreateBlock(const vConstantsBlock::Desc& desc) {
  if (desc.size == 0 || desc.size > vConstantsBlock::kMaxSize) {
    Refuse("a constants block cannot have %u bytes", desc.size);
    return {};
  }
  const BlockInfo info{static_cast<uint8_t>(DivideUp(desc.size, kUnit)), desc.perView, desc.persistent};
  const uint32_t unit = desc.persistent ? TakePersistentUnits(info.GetUnits()) : TakeFrameUnits(info.GetUnits());
  if (unit == 0) return {};
  m_infos[unit] = info;
  return Handle((desc.persistent ? vConstantsBlock::kPersistentBit : 0) |
                DivideUp(desc.size, vConstantsBlock::kSizeUnit) << vConstantsBlock::kSizeShift | unit);
}

void* ConstantsPool::Map(Handle block, uint32_t view) const {
  const BlockInfo* info = FindInfo(block);
  if (!info || view >= vConstantsBlock::kViewCount) return nullptr;
  // With a block at unit 1030 that has two units for each view, view 1 starts at 1030 + 1 * 2 =
  // 1032. The stride is 0 for a block that is not per view, so every view then gets the same
  // memory.
  return m_mapped + size_t{UnitOf(block) + view * info->GetViewStride()} * kUnit;
}

void ConstantsPool::ReleasePersistent(uint32_t offset) {
  const uint32_t unit = offset / kUnit;
  // Fresh chunks are cleared and frame blocks store false, so the flag is set just where a live
  // persistent block starts. A second release of the same block finds it false and does nothing.
  if (offset % kUnit != 0 || unit < kChunkUnits || unit >= m_untouched || !m_infos[unit].isLivePersistent) return;
  m_infos[unit].isLivePersistent = false;
  m_current.persistentBlocks.push_back(unit);
}

void ConstantsPool::RegisterUpdater(Handle block, std::unique_ptr<vConstantBufferUpdater> updater) {
  if (updater && FindInfo(block)) m_updates.push_back({block, std::move(updater)});
}

handletd<vConstantsBlockSet> ConstantsPool::CreateSet(const vConstantsBlockSet::Desc& desc) {
  const uint32_t index = m_sets.Count();
  if (index >= kSetIndexMask) return {};
  // Grown once for the mask and its words, which are then written in place: this is on the path of every draw.
  const uint32_t mask = desc.mask & kSlotMask;
  const uint32_t end = index + 1 + BlockSet::CountSlots(mask);
  if (!m_sets.EnsureCapacity(end) || !m_sets.ResizeUninitialized(end)) return {};
  uint32_t* word = &m_sets[index];
  *word++ = mask;
  // Takes the lowest set bit each time, so mask 0b1010 stores the words of slots 1 and 3 in that
  // order, which is the order GetPlace counts in.
  for (uint32_t slots = mask; slots != 0; slots &= slots - 1) {
    const auto slot = static_cast<uint32_t>(std::countr_zero(slots));
    const Handle block = desc.blocks[slot];
    if (block != m_lastBlocks[slot]) {
      const BlockInfo* info = FindInfo(block);
      m_lastBlocks[slot] = block;
      // Offsets are multiples of kUnit, which leaves the low bits for the stride. A missing block
      // gives 0: the zeroed first chunk, with the same memory for every view.
      m_lastWords[slot] = info ? vConstantsBlock::GetOffset(block) | info->GetViewStride() : 0;
    }
    *word++ = m_lastWords[slot];
  }
  return handletd<vConstantsBlockSet>(m_setTag | static_cast<uint32_t>(index + 1));
}

static_assert(ConstantsPool::BlockSet::CountSlots(0) == 0 && ConstantsPool::BlockSet::CountSlots(0b1011'0001) == 4 &&
              ConstantsPool::BlockSet::CountSlots(~0u) == 32);

ConstantsPool::BlockSet ConstantsPool::FindSet(handletd<vConstantsBlockSet> set) const {
  // With the tag 0x30000000, handle 0x30000006 gives 6, for a mask at index 5. A handle with
  // another tag keeps high bits and falls beyond the count; the empty handle gives 0 while the tag
  // is 0.
  const size_t firstWord = set.value ^ m_setTag;
  if (firstWord == 0 || firstWord > m_sets.Count()) return {};
  const uint32_t mask = m_sets[firstWord - 1];
  return firstWord + BlockSet::CountSlots(mask) <= m_sets.Count() ? BlockSet(mask, m_sets.Data() + firstWord)
                                                                 : BlockSet();
}

void ConstantsPool::RunUpdaters() {
  for (const auto& [block, updater] : std::exchange(m_updates, {})) {
    const uint32_t viewCount = FindInfo(block)->perView ? vConstantsBlock::kViewCount : 1;
    for (uint32_t view = 0; view < viewCount; ++view)
      updater->Update(Map(block, view), vConstantsBlock::GetSize(block), view);
  }
}

void ConstantsPool::EndFrame() {
  if (!m_current.chunks.empty() || !m_current.persistentBlocks.empty()) {
    m_current.frame = m_backend.queue.GetCurrentFrame();
    m_retired.push_back(std::exchange(m_current, {}));
    m_current.chunks.reserve(m_retired.back().chunks.size());
  }
  // The next frame block must start a new chunk, as the current one now belongs to the retired
  // frame. The persistent cursor carries on, since its chunks are not retired.
  m_frameCursor = {};
  m_isUnavailable = false;
  m_sets.Clear();
  m_setTag += kSetTagStep;
  // A handle does not say whether its block is per view, so a reused unit could give the same
  // handle with another word.
  m_lastBlocks = {};
  m_lastWords = {};
}

uint32_t ConstantsPool::TakeFrameUnits(uint32_t count) {
  if (m_frameCursor.next + count > m_frameCursor.end) {
    const uint32_t chunk = TakeChunk();
    if (chunk == 0) return 0;
    m_current.chunks.push_back(chunk);
    m_frameCursor = {chunk, chunk + kChunkUnits};
  }
  return std::exchange(m_frameCursor.next, m_frameCursor.next + count);
}

uint32_t ConstantsPool::TakePersistentUnits(uint32_t count) {
  // Free blocks are kept by total units and reused whole, so a per-view block may take the place
  // of one that is not, if their totals agree.
  std::vector<uint32_t>& free = m_freeBlocks[count];
  if (free.empty()) Reclaim();
  if (!free.empty()) {
    const uint32_t unit = free.back();
    free.pop_back();
    return unit;
  }
  if (m_persistentCursor.next + count > m_persistentCursor.end) {
    const uint32_t chunk = TakeChunk();
    if (chunk == 0) return 0;
    m_persistentCursor = {chunk, chunk + kChunkUnits};
  }
  return std::exchange(m_persistentCursor.next, m_persistentCursor.next + count);
}

uint32_t ConstantsPool::TakeChunk() {
  if (!Reserve()) return 0;
  if (m_freeChunks.empty()) Reclaim();
  if (m_freeChunks.empty() && m_untouched < m_capacity) {
    std::fill_n(&m_infos[m_untouched], kChunkUnits, BlockInfo{});
    _MapAhead(m_untouched);
    return std::exchange(m_untouched, m_untouched + kChunkUnits);
  }
  if (m_freeChunks.empty() && !m_retired.empty()) {
    const LockedBackend lock;
    // The newest retired frame is awaited, so that Reclaim can then take back the older ones as
    // well.
    m_backend.queue.WaitForFrame(m_retired.back().frame);
    Reclaim();
  }
  if (m_freeChunks.empty()) {
    Refuse("the memory for constants blocks is used up");
    return 0;
  }
  const uint32_t chunk = m_freeChunks.back();
  m_freeChunks.pop_back();
  return chunk;
}

void ConstantsPool::Reclaim() {
  if (m_retired.empty()) return;
  const FrameIndex finished = m_backend.queue.GetFinishedFrame();
  for (; !m_retired.empty() && m_retired.front().frame <= finished; m_retired.pop_front()) {
    const Retired& retired = m_retired.front();
    // Reversed because TakeChunk takes from the back: chunks 1024 and 2048 are stored as 2048,
    // 1024, and 1024 is handed out first.
    m_freeChunks.insert(m_freeChunks.end(), retired.chunks.rbegin(), retired.chunks.rend());
    for (const uint32_t unit : retired.persistentBlocks) m_freeBlocks[m_infos[unit].GetUnits()].push_back(unit);
  }
}

// Blocks fill a chunk from its start, and mostly to its end. A large frame fills many new chunks in a row, whose
// pages are then mapped while the frame thread writes the chunks before them.
void ConstantsPool::_MapAhead(uint32_t unit) {
  const uint32_t end = std::min(m_capacity, unit + kChunksMappedAhead * kChunkUnits);
  // A first call for unit 1024 maps up to 1024 + 4 * 1024 = 5120; the next, for 2048, adds just
  // 5120 to 6144.
  if (end <= m_mappedEnd) return;
  m_backend.memory.MapSoon(m_mapped + size_t{m_mappedEnd} * kUnit, size_t{end - m_mappedEnd} * kUnit);
  m_mappedEnd = end;
}

const ConstantsPool::BlockInfo* ConstantsPool::FindInfo(Handle block) const {
  const uint32_t unit = UnitOf(block);
  return unit >= kChunkUnits && unit < m_untouched ? &m_infos[unit] : nullptr;
}

}  // namespace gfx
