#pragma once

#include <cstdint>

#include "kernel/vAllocator.h"

namespace test {

/// While it lives, the default allocator draws on it. It refuses the allocation numbered `failing`, counted from 0,
/// and with `isLasting` every one after it too. Blocks from either go back to either.
class FailingAllocator : public ZUN::vAllocator {
 public:
  explicit FailingAllocator(uint64_t failing, bool isLasting = false)
      : m_failing(failing), m_isLasting(isLasting), m_previous(ZUN::SetDefaultAllocator(this)) {}
  ~FailingAllocator() override { ZUN::SetDefaultAllocator(m_previous); }
  FailingAllocator(const FailingAllocator&) = delete;
  FailingAllocator& operator=(const FailingAllocator&) = delete;

  void* Allocate(size_t size, size_t alignment) override {
    const uint64_t number = m_count++;
    return number == m_failing || (m_isLasting && number > m_failing) ? nullptr : m_heap.Allocate(size, alignment);
  }
  void Free(void* block) override { m_heap.Free(block); }

  bool HasFailed() const { return m_count > m_failing; }

 private:
  uint64_t m_failing;
  bool m_isLasting;
  uint64_t m_count = 0;
  ZUN::vMallocAllocator m_heap;
  ZUN::vAllocator* m_previous;
};

}  // namespace test
