#include "kernel/vFrameAllocator.h"

#include <algorithm>
#include <memory>

namespace ZUN {

vFrameAllocator::~vFrameAllocator() {
  for (const Page& page : m_pages) DefaultAllocator()->Free(page.bytes);
}

void* vFrameAllocator::Allocate(size_t size, size_t alignment) {
  for (; m_currentPage < m_pages.Count(); ++m_currentPage, m_used = 0) {
    const Page& page = m_pages[m_currentPage];
    void* block = page.bytes + m_used;
    size_t space = page.size - m_used;
    if (std::align(alignment, size, block, space)) {
      m_used = page.size - space + size;
      return block;
    }
  }
  if (!m_pages.EnsureCapacity(m_pages.Count() + 1)) return nullptr;
  const size_t pageSize = std::max(size, m_pageSize);
  void* bytes = DefaultAllocator()->Allocate(pageSize, std::max(alignment, m_pageAlignment));
  if (!bytes) return nullptr;
  m_pages.Append({static_cast<std::byte*>(bytes), pageSize});
  m_used = size;
  return bytes;
}

void vFrameAllocator::Reset() {
  m_currentPage = 0;
  m_used = 0;
}

}  // namespace ZUN
