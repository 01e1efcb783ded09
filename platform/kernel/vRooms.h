#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "kernel/vAllocator.h"

namespace ZUN {

/// An allocator with room inside itself for one block of each of `Sizes` bytes, for the first arrays of the object
/// that holds it, and `kFallback()` for the rest: what a frame reads of that object then lies beside it, where each
/// array's storage would lie apart, in a run of blocks of its own size. A block takes the smallest free room that holds
/// it. Copies of containers that draw on it draw on the fallback, so that none depends on the holder; the holder frees
/// its containers' storage before the rooms go. Not copyable; one thread at a time, as its holder.
template <vAllocator* (*kFallback)(), size_t... Sizes>
class vRooms final : public vAllocator {
 public:
  /// The alignment of every room; a block that asks for more is the fallback's.
  static constexpr size_t kAlignment = alignof(void*);

  vRooms() = default;
  vRooms(const vRooms&) = delete;
  vRooms& operator=(const vRooms&) = delete;
  ~vRooms() override = default;

  void* Allocate(size_t size, size_t alignment) override {
    if (alignment <= kAlignment) {
      for (const size_t room : kBySize) {
        if (size > kSizes[room]) continue;
        if (const uint8_t bit = uint8_t{1} << room; !(m_taken & bit)) {
          m_taken |= bit;
          return m_bytes.data() + kOffsets[room];
        }
      }
    }
    return kFallback()->Allocate(size, alignment);
  }

  void Free(void* block) override {
    for (size_t room = 0; room < kCount; ++room) {
      if (block == m_bytes.data() + kOffsets[room]) {
        m_taken &= static_cast<uint8_t>(~(1u << room));
        return;
      }
    }
    kFallback()->Free(block);
  }

  vAllocator* ForCopies() override { return kFallback(); }

 private:
  static constexpr size_t kCount = sizeof...(Sizes);
  static_assert(kCount > 0 && kCount <= 8, "the rooms taken are the bits of a byte");

  static constexpr size_t RoundedUp(size_t size) { return (size + kAlignment - 1) / kAlignment * kAlignment; }

  static constexpr std::array<size_t, kCount> kSizes{RoundedUp(Sizes)...};
  static constexpr std::array<size_t, kCount> kOffsets = [] {
    std::array<size_t, kCount> offsets{};
    for (size_t room = 1; room < kCount; ++room) offsets[room] = offsets[room - 1] + kSizes[room - 1];
    return offsets;
  }();
  /// Rooms from the smallest up, so that a block takes the least room that holds it.
  static constexpr std::array<size_t, kCount> kBySize = [] {
    std::array<size_t, kCount> order{};
    for (size_t room = 0; room < kCount; ++room) order[room] = room;
    for (size_t i = 1; i < kCount; ++i)
      for (size_t j = i; j > 0 && kSizes[order[j]] < kSizes[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);
    return order;
  }();

  uint8_t m_taken = 0;
  alignas(kAlignment) std::array<std::byte, kOffsets[kCount - 1] + kSizes[kCount - 1]> m_bytes;
};

}  // namespace ZUN
