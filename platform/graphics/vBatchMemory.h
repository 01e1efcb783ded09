#pragma once

#include <cstddef>
#include <span>
#include <type_traits>

#include "kernel/vExport.h"

struct vxResourceBatch;

/// Zero-filled scratch memory for the arguments of a back-end call, valid while the object lives. The back-end copies
/// what it keeps during the call, so no batch needs the memory afterwards. Small sizes do not touch the heap.
class VRENDER_API vBatchMemory {
 public:
  vBatchMemory(vxResourceBatch* batch, size_t size, size_t alignment);
  ~vBatchMemory();
  vBatchMemory(const vBatchMemory&) = delete;
  vBatchMemory& operator=(const vBatchMemory&) = delete;

  void* GetData() { return m_data; }
  /// 0 when the memory was refused.
  size_t GetSize() const { return m_size; }

  template <class T>
  std::span<T> As() {
    static_assert(std::is_trivially_copyable_v<T>);
    return {static_cast<T*>(m_data), m_size / sizeof(T)};
  }

 private:
  static constexpr size_t kInlineSize = 256;

  alignas(std::max_align_t) std::byte m_inline[kInlineSize];
  void* m_data = m_inline;
  size_t m_size;
  size_t m_alignment;
};
