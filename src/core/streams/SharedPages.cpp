#include "SharedPages.h"

#include <algorithm>

#include "graphics/vGraphicsCore.h"

SharedPages::~SharedPages() {
  if (m_buffer) vGraphicsCore::DeleteBuffer(nullptr, m_buffer);
}

std::optional<uint32_t> SharedPages::Alloc(uint64_t size) {
  const auto address = m_allocator.Alloc(size, nullptr);
  if (!address) return std::nullopt;
  return static_cast<uint32_t>(address->page * m_pageSize + address->offset);
}

void SharedPages::Free(uint32_t offset) {
  m_allocator.Free({.offset = offset % m_pageSize, .page = offset / m_pageSize});
}

bool SharedPages::CreatePage(uint64_t page, uint64_t /*size*/) {
  // Offsets are 32-bit.
  const uint64_t maxPages = UINT32_MAX / m_pageSize;
  const uint64_t pages = page + 1;
  if (pages > maxPages) return false;
  if (pages * m_pageSize > m_size) {
    // Twice as large, so that the bytes copied in growing are at most those held; at the least what is needed. Room
    // that is not written takes no memory where the host writes the buffer, and a first buffer of several pages
    // spares a scene of many meshes the copies.
    const uint64_t twice = m_buffer ? m_size / m_pageSize * 2 : kFirstPages;
    const uint64_t wanted = std::min(std::max(pages, twice), maxPages);
    if (!Reserve(wanted * m_pageSize) && !Reserve(pages * m_pageSize)) return false;
  }
  // A page is zero until its ranges are written, as a buffer of its own would be.
  vGraphicsCore::ZeroBuffer(nullptr, m_buffer, static_cast<uint32_t>(page * m_pageSize),
                            static_cast<uint32_t>(m_pageSize));
  return true;
}

bool SharedPages::Reserve(uint64_t size) {
  const auto bytes = static_cast<uint32_t>(size);
  if (!m_buffer) {
    vGraphicsCore::CreateBuffer(nullptr, {.size = bytes, .type = m_type}, &m_buffer);
    if (!m_buffer) return false;
  } else if (!vGraphicsCore::GrowBuffer(nullptr, m_buffer, bytes)) {
    return false;
  }
  m_size = size;
  return true;
}
