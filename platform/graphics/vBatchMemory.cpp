/*
 * Picks inline or heap storage once, at construction, and zeroes it.
 */
#include "graphics/vBatchMemory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

vBatchMemory::vBatchMemory(vxResourceBatch*, size_t size, size_t alignment)
    : m_size(size), m_alignment(std::bit_ceil(std::max(alignment, alignof(std::max_align_t)))) {
  // The inline array is aligned only to max_align_t, so a stricter alignment needs the heap even
  // for a few bytes.
  if (size > kInlineSize || m_alignment > alignof(std::max_align_t)) {
    m_data = ::operator new(size, std::align_val_t(m_alignment), std::nothrow);
  }
  if (m_data) {
    std::memset(m_data, 0, size);
  } else {
    m_size = 0;
  }
}

vBatchMemory::~vBatchMemory() {
  if (m_data != m_inline) ::operator delete(m_data, std::align_val_t(m_alignment));
}
