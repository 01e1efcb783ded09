#pragma once

#include <cstddef>
#include <new>

#include "kernel/vAllocator.h"

namespace ZUN {

/// A base that has its class, and every class made of it, allocated by `kAllocator()` in place of the heap, as
/// PartsAllocator or SceneDataAllocator. Blocks keep the heap's alignment.
template <vAllocator* (*kAllocator)()>
class vAllocatedFrom {
 public:
  static void* operator new(size_t size) {
    if (void* block = operator new(size, std::nothrow)) return block;
    throw std::bad_alloc();
  }
  static void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return kAllocator()->Allocate(size, alignof(std::max_align_t));
  }
  static void operator delete(void* block) noexcept { kAllocator()->Free(block); }
  static void operator delete(void* block, const std::nothrow_t&) noexcept { kAllocator()->Free(block); }
};

}  // namespace ZUN
