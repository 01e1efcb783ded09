/*
 * Keeps 32-bit values in inline storage until a resize outgrows it, then in a block from malloc.
 * If malloc fails, Resize returns false and the old contents stay. Only a block other than
 * m_inline is freed.
 */
#include "core/vSmallArray.h"

#include <algorithm>
#include <cstdlib>

vSmallArray::~vSmallArray() {
  if (m_data != m_inline) std::free(m_data);
}

bool vSmallArray::Resize(uint32_t count, uint32_t fill) {
  if (count > m_capacity && !_Reallocate(count)) return false;
  if (count > m_count) std::fill(m_data + m_count, m_data + count, fill);
  m_count = count;
  return true;
}

bool vSmallArray::_Reallocate(uint32_t capacity) {
  auto* block = static_cast<uint32_t*>(std::malloc(capacity * sizeof(uint32_t)));
  if (!block) return false;
  std::copy_n(m_data, m_count, block);
  if (m_data != m_inline) std::free(m_data);
  m_data = block;
  m_capacity = capacity;
  return true;
}
