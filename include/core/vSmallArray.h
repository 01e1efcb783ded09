#pragma once

#include <cstdint>

#include "kernel/vExport.h"

/// A short list of indices: up to 16 live in the object, and a longer list takes exactly its size from the heap.
class VRENDER_API vSmallArray {
 public:
  static constexpr uint32_t kInlineCapacity = 16;

  vSmallArray() = default;
  ~vSmallArray();
  vSmallArray(const vSmallArray&) = delete;
  vSmallArray& operator=(const vSmallArray&) = delete;

  /// New elements take `fill`. Returns false, with the list as it was, when the heap refuses.
  bool Resize(uint32_t count, uint32_t fill);

  uint32_t Count() const { return m_count; }
  uint32_t Capacity() const { return m_capacity; }
  uint32_t& operator[](uint32_t index) { return m_data[index]; }
  uint32_t operator[](uint32_t index) const { return m_data[index]; }
  const uint32_t* begin() const { return m_data; }
  const uint32_t* end() const { return m_data + m_count; }

 private:
  bool _Reallocate(uint32_t capacity);

  uint32_t m_inline[kInlineCapacity];
  uint32_t* m_data = m_inline;
  uint32_t m_capacity = kInlineCapacity;
  uint32_t m_count = 0;
};
