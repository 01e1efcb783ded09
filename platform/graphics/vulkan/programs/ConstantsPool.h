#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "graphics/vConstantsBlock.h"
#include "graphics/vHandles.h"
#include "graphics/vulkan/device/DeferredDeleter.h"
#include "kernel/vArray.h"

namespace gfx {

class Backend;

/// The memory of all constants blocks: one mapped buffer, as large as block handles can address, because mapped
/// pointers and the device address must outlast any growth. Pages that no block has used are never touched.
///
/// It is handed out in chunks. Per-frame blocks fill chunks that come back when the device has finished the frame;
/// persistent blocks have a free list for each size. The first chunk stays zero and stands in for missing blocks.
/// Frame thread only, but for Map.
class ConstantsPool {
 public:
  using Handle = vConstantsBlock::Handle;

  /// The blocks of one draw, as BlockWord values.
  class BlockSet {
   public:
    BlockSet() = default;
    BlockSet(uint32_t mask, const uint32_t* words) : m_mask(mask), m_words(words) {}

    /// Where the word of `slot` lies among the set's words, or kNoPlace, for a set of `mask`.
    static constexpr uint8_t kNoPlace = 0xFF;
    static constexpr uint8_t GetPlace(uint32_t mask, uint32_t slot) {
      return mask >> slot & 1 ? static_cast<uint8_t>(CountSlots(mask & ((1u << slot) - 1))) : kNoPlace;
    }

    uint32_t GetMask() const { return m_mask; }
    uint32_t GetWord(uint32_t slot) const { return GetWordAt(GetPlace(m_mask, slot)); }
    /// The word at a place that GetPlace gave for this set's mask.
    uint32_t GetWordAt(uint8_t place) const { return place == kNoPlace ? 0 : m_words[place]; }

    /// The bits set in a mask of slots. `std::popcount` is a library call on the baseline x86-64 target, which lacks
    /// the instruction, and this is on the path of every draw.
    static constexpr uint32_t CountSlots(uint32_t mask) {
      mask -= mask >> 1 & 0x55555555u;
      mask = (mask & 0x33333333u) + (mask >> 2 & 0x33333333u);
      mask = (mask + (mask >> 4)) & 0x0F0F0F0Fu;
      return mask * 0x01010101u >> 24;
    }

   private:
    uint32_t m_mask = 0;
    const uint32_t* m_words = nullptr;  // one for each bit of the mask
  };

  explicit ConstantsPool(Backend& backend) : m_backend(backend) {}

  /// Makes the buffer unless it exists, as large as memory allows. False, after a log line, when there is no memory
  /// for it; it is not tried again before the next frame.
  bool Reserve();
  handletd<vBuffer> GetBuffer() const { return m_buffer; }
  uint64_t GetAddress() const { return m_address; }

  Handle CreateBlock(const vConstantsBlock::Desc& desc);
  void* Map(Handle block, uint32_t view) const;
  /// Map of view 0, for a block that CreateBlock has just given.
  void* MapNew(Handle block) const { return m_mapped + vConstantsBlock::GetOffset(block); }
  /// Ignores an offset at which no persistent block starts.
  void ReleasePersistent(uint32_t offset);
  void RegisterUpdater(Handle block, std::unique_ptr<vConstantBufferUpdater> updater);

  /// Empty when there is no memory for it, which draws the set with the blocks that stand in for missing ones.
  handletd<vConstantsBlockSet> CreateSet(const vConstantsBlockSet::Desc& desc);
  /// Empty for a set of an earlier frame.
  BlockSet FindSet(handletd<vConstantsBlockSet> set) const;
  /// Has the processor fetch the words of a set that a draw is about to look up. Nothing for a set of an earlier frame.
  void Prefetch(handletd<vConstantsBlockSet> set) const {
    if (const size_t firstWord = set.value ^ m_setTag; firstWord != 0 && firstWord <= m_sets.Count())
      __builtin_prefetch(&m_sets[firstWord - 1]);
  }

  /// Before the frame's commands are submitted.
  void RunUpdaters();
  /// After that, while the frame is still the current one.
  void EndFrame();

 private:
  // Offsets and sizes are in units of vConstantsBlock::kAlignment.
  static constexpr uint32_t kChunkUnits = 1024;
  static constexpr uint32_t kMaxViewUnits = vConstantsBlock::kMaxSize / vConstantsBlock::kAlignment + 1;
  /// How far ahead of the chunks in use their memory pages are mapped in the background.
  static constexpr uint32_t kChunksMappedAhead = 4;

  /// Kept for the unit at which a block starts.
  struct BlockInfo {
    uint8_t viewUnits;
    bool perView : 1;
    bool isLivePersistent : 1;

    uint32_t GetUnits() const { return viewUnits * (perView ? vConstantsBlock::kViewCount : 1); }
    uint32_t GetViewStride() const { return perView ? viewUnits : 0; }
  };

  /// What is left of the chunk being filled.
  struct Cursor {
    uint32_t next = 0;
    uint32_t end = 0;
  };

  /// What comes free when a frame has finished.
  struct Retired {
    FrameIndex frame = 0;
    std::vector<uint32_t> chunks;
    std::vector<uint32_t> persistentBlocks;
  };

  struct Update {
    Handle block;
    std::unique_ptr<vConstantBufferUpdater> updater;
  };

  // These three return 0 when the buffer is full.
  uint32_t TakeFrameUnits(uint32_t count);
  uint32_t TakePersistentUnits(uint32_t count);
  uint32_t TakeChunk();
  void Reclaim();
  /// Has the memory pages of the untouched chunks up to `kChunksMappedAhead` past `unit` mapped in the background, so
  /// that the first writes to them do not each stop on a fault.
  void _MapAhead(uint32_t unit);
  /// Null for handle 0 and for one that points outside what was ever handed out.
  const BlockInfo* FindInfo(Handle block) const;

  Backend& m_backend;
  handletd<vBuffer> m_buffer;
  std::byte* m_mapped = nullptr;
  uint64_t m_address = 0;
  uint32_t m_capacity = 0;
  uint32_t m_untouched = kChunkUnits;  // where the chunks begin that were never handed out
  uint32_t m_mappedEnd = kChunkUnits;  // the end of the pages that were given to be mapped
  bool m_isUnavailable = false;        // the buffer could not be made in this frame
  std::unique_ptr<BlockInfo[]> m_infos;

  Cursor m_frameCursor;
  Cursor m_persistentCursor;
  std::vector<uint32_t> m_freeChunks;
  std::array<std::vector<uint32_t>, kMaxViewUnits * vConstantsBlock::kViewCount + 1> m_freeBlocks;  // by size
  Retired m_current;
  std::deque<Retired> m_retired;  // oldest first

  std::vector<Update> m_updates;
  vArray<uint32_t> m_sets;  // of each: its mask, then its words
  uint32_t m_setTag = 0;         // in the high bits of this frame's set handles
  // The word of the block last set in each slot, until the frame ends. The draws of one material share every block
  // but their node's, and a block's word does not change while the block lives.
  std::array<Handle, vConstantsBlockSet::kSlotCount> m_lastBlocks{};
  std::array<uint32_t, vConstantsBlockSet::kSlotCount> m_lastWords{};
};

}  // namespace gfx
