#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>  // without the address sanitizer its marks do nothing
#else
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

/// Hands out objects from blocks of `kObjectsPerBlock`, so that creating and destroying them costs no heap call in the
/// steady state. Objects never move, and blocks are freed only with the pool.
///
/// The pool does not track its objects: the owner destroys them before it goes. Not thread-safe. Under the address
/// sanitizer a free slot is marked unaddressable, so that a use of a destroyed object is caught as with the heap.
template <class T, size_t kObjectsPerBlock>
class vObjectPool {
 public:
  /// Null if memory is exhausted. The slot freed last is used first.
  template <class... Arguments>
  T* Create(Arguments&&... arguments) {
    Slot* slot = _TakeSlot();
    return slot ? new (slot->storage) T(std::forward<Arguments>(arguments)...) : nullptr;
  }

  void Destroy(T* object) {
    object->~T();
    m_freeSlots = new (object) Slot{.nextFree = m_freeSlots};
    ASAN_POISON_MEMORY_REGION(m_freeSlots, sizeof(Slot));
  }

 private:
  union Slot {
    Slot* nextFree;
    alignas(T) std::byte storage[sizeof(T)];
  };

  Slot* _TakeSlot() {
    if (m_freeSlots) {
      ASAN_UNPOISON_MEMORY_REGION(m_freeSlots, sizeof(Slot));
      return std::exchange(m_freeSlots, m_freeSlots->nextFree);
    }
    if (m_slotsLeft == 0) {
      std::unique_ptr<Slot[]> block(new (std::nothrow) Slot[kObjectsPerBlock]);
      if (!block || !_Keep(std::move(block))) return nullptr;
      m_slotsLeft = kObjectsPerBlock;
    }
    return &m_blocks.back()[kObjectsPerBlock - m_slotsLeft--];
  }

  bool _Keep(std::unique_ptr<Slot[]> block) {
    try {
      m_blocks.push_back(std::move(block));
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  std::vector<std::unique_ptr<Slot[]>> m_blocks;
  size_t m_slotsLeft = 0;  // never used so far, at the end of the last block
  Slot* m_freeSlots = nullptr;
};
