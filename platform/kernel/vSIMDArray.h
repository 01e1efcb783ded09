#pragma once

#include <cstddef>

#include "kernel/vArray.h"
#include "kernel/vImmortal.h"

namespace ZUN {

/// An array whose storage is aligned for loads of `kLanes` elements at once.
template <class T, size_t kLanes>
class vSIMDArray : public vArray<T> {
 public:
  vSIMDArray() : vArray<T>(_GetAlignedAllocator()) {}

 private:
  struct AlignedAllocator {
    vMallocAllocator heap{kLanes * sizeof(T)};
  };

  static vAllocator* _GetAlignedAllocator() {
    static vImmortal<AlignedAllocator> s_allocator;
    return &(*s_allocator).heap;
  }
};

}  // namespace ZUN
