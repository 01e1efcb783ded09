#pragma once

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

  void* Allocate(size_t size, size_t alignment) override;
  /// Blocks go back only with Reset.
  void Free(void*) override {}
  /// Invalidates every block, and keeps the pages for the next frame.
  void Reset();

 private:
  struct Page {
    std::byte* bytes;
    size_t size;
  };

  size_t m_pageSize;
  size_t m_pageAlignment;
  vArray<Page> m_pages;
  uint32_t m_currentPage = 0;
  size_t m_used = 0;  // of the current page
};

}  // namespace ZUN
