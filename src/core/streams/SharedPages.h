#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "graphics/vBuffer.h"
#include "kernel/vBestFitAllocator.h"
#include "kernel/vHandle.h"

/// The ranges of one GPU buffer that the streams of one buffer type and element size share. The buffer's pages lie
/// side by side, and it doubles as pages are added, keeping its handle and its bytes: every range stays where it
/// was given, and the draws of all of them bind one buffer, which they tell apart by their first vertex or index. A
/// page that falls empty keeps its memory for the next. Not thread-safe.
class SharedPages final : private ZUN::vBestFitAllocator::PageProvider {
 public:
  using Address = ZUN::vBestFitAllocator::Address;

  /// About the size of a page, which is whole elements, so that every offset is a multiple of the element size.
  static constexpr uint64_t kPageBytes = uint64_t{4} << 20;
  /// The pages of a new buffer.
  static constexpr uint64_t kFirstPages = 4;

  /// Every size asked for is a multiple of `elementSize`, which is at most kPageBytes.
  SharedPages(vBuffer::Type type, uint32_t elementSize)
      : m_type(type), m_pageSize(kPageBytes / elementSize * elementSize), m_allocator(*this, m_pageSize) {}
  ~SharedPages();

  SharedPages(const SharedPages&) = delete;
  SharedPages& operator=(const SharedPages&) = delete;

  /// Where `size` bytes lie in the buffer; empty when the size is 0 or above a page, or no memory can be had.
  std::optional<uint32_t> Alloc(uint64_t size);
  /// Takes an offset that Alloc gave.
  void Free(uint32_t offset);

  /// 0 before the first range.
  handletd<vBuffer> GetBuffer() const { return m_buffer; }

 private:
  bool CreatePage(uint64_t page, uint64_t size) override;
  void ReleasePage(uint64_t /*page*/) override {}
  // Nothing here compacts the pages, which would move ranges that the streams hold.
  void BeginMoves() override {}
  void MoveChunk(Address, Address, uint64_t, void*) override {}
  void MoveRange(Address, Address, uint64_t, std::span<void* const>) override {}
  void EndMoves() override {}

  bool Reserve(uint64_t size);

  const vBuffer::Type m_type;
  const uint64_t m_pageSize;
  handletd<vBuffer> m_buffer;
  uint64_t m_size = 0;                 // of the buffer, whole pages
  ZUN::vBestFitAllocator m_allocator;  // last: its destructor releases pages
};
