#include "kernel/vAllocator.h"

#include <algorithm>
#include <cstdlib>

#include "kernel/vImmortal.h"

namespace ZUN {

void* vMallocAllocator::Allocate(size_t size, size_t alignment) {
  alignment = std::max(alignment, m_minimumAlignment);
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* block = nullptr;
  return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void vMallocAllocator::Free(void* block) { std::free(block); }

vAllocator* DefaultAllocator() {
  static vImmortal<vMallocAllocator> s_heap;
  return &*s_heap;
}

}  // namespace ZUN
