#pragma once

#include <memory>

#include "kernel/vAllocator.h"
#include "kernel/vArray.h"

namespace ZUN {

/// A linear allocator for data that dies together at the end of a frame. It takes its first page at the first
/// allocation, and further pages as they are needed. One thread at a time.
class VRENDER_API vFrameAllocator final : public vAllocator {
 public:
  vFrameAllocator(size_t pageSize, size_t pageAlignment) : m_pageSize(pageSize), m_pageAlignment(pageAlignment) {}
  ~vFrameAllocator() override;
  vFrameAllocator(const vFrameAllocator&) = delete;
  vFrameAllocator& operator=(const vFrameAllocator&) = delete;

  /// Inline for the common case, a block in the current page: render commands take one for every draw.
  void* Allocate(size_t size, size_t alignment) override {
    if (m_currentPage < m_pages.Count())
      if (void* block = _TakeFromCurrentPage(size, alignment)) return block;
    return _AllocateInLaterPage(size, alignment);
  }
  /// Blocks go back only with Reset.
  void Free(void*) override {}
  /// Invalidates every block, and keeps the pages for the next frame.
  void Reset();

 private:
  struct Page {
    std::byte* bytes;
    size_t size;
  };

  /// Null where the current page, which exists, has no room for the block.
  void* _TakeFromCurrentPage(size_t size, size_t alignment) {
    const Page& page = m_pages[m_currentPage];
    void* block = page.bytes + m_used;
    size_t space = page.size - m_used;
    if (!std::align(alignment, size, block, space)) return nullptr;
    m_used = page.size - space + size;
    return block;
  }
  /// Moves on to the next page that holds the block, adding one where none is left.
  void* _AllocateInLaterPage(size_t size, size_t alignment);

  size_t m_pageSize;
  size_t m_pageAlignment;
  vArray<Page> m_pages;
  uint32_t m_currentPage = 0;
  size_t m_used = 0;  // of the current page
};

}  // namespace ZUN
