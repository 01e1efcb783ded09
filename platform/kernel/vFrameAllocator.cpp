/*
 * Serves blocks from pages that outlive Reset, moving forward through them and adding one when no
 * later page fits; skipped pages wait for the next Reset.
 */
#include "kernel/vFrameAllocator.h"

#include <algorithm>
#include <memory>

namespace ZUN {

vFrameAllocator::~vFrameAllocator() {
  for (const Page& page : m_pages) DefaultAllocator()->Free(page.bytes);
}

void* vFrameAllocator::_AllocateInLaterPage(size_t size, size_t alignment) {
  // The current page, if there is one, has been tried.
  for (uint32_t later = m_currentPage + 1; later < m_pages.Count(); ++later) {
    m_currentPage = later;
    m_used = 0;
    if (void* block = _TakeFromCurrentPage(size, alignment)) return block;
  }
  // Room for the entry comes first, so that a new page is not left without an owner.
  if (!m_pages.EnsureCapacity(m_pages.Count() + 1)) return nullptr;
  // With pages of 4096 bytes, a request for 10000 gets a page of 10000.
  const size_t pageSize = std::max(size, m_pageSize);
  void* bytes = DefaultAllocator()->Allocate(pageSize, std::max(alignment, m_pageAlignment));
  if (!bytes) return nullptr;
  m_pages.Append({static_cast<std::byte*>(bytes), pageSize});
  m_currentPage = m_pages.Count() - 1;
  m_used = size;
  return bytes;
}

void vFrameAllocator::Reset() {
  m_currentPage = 0;
  m_used = 0;
}

}  // namespace ZUN
