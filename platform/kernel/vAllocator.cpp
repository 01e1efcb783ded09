/*
 * Sends default allocations through one forwarder for the whole process, whose source is the
 * malloc heap until SetDefaultAllocator exchanges it. Each refused request raises a counter of the
 * calling thread, and vAllocationWatch compares that counter with the value it saw when it was
 * made.
 */
#include "kernel/vAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "kernel/vAllocationWatch.h"
#include "kernel/vImmortal.h"
#include "kernel/vLog.h"

namespace ZUN {
namespace {

thread_local uint64_t t_failureCount = 0;

/// Forwards to the heap or to the host's allocator, and reports what they refuse.
class vDefaultAllocator final : public vAllocator {
 public:
  static vDefaultAllocator& Get() {
    static vImmortal<vDefaultAllocator> s_instance;
    return *s_instance;
  }

  void* Allocate(size_t size, size_t alignment) override {
    void* block = m_source.load(std::memory_order_acquire)->Allocate(size, alignment);
    // Null for a size of 0 is no failure, since malloc may answer so.
    if (!block && size != 0) {
      ++t_failureCount;
      LogDefault(kLogWarning, "Out of memory: %zu bytes could not be allocated", size);
    }
    return block;
  }
  void Free(void* block) override { m_source.load(std::memory_order_acquire)->Free(block); }

  // The result is never null, so passing it back later restores the earlier source.
  vAllocator* SetSource(vAllocator* source) { return m_source.exchange(source ? source : &m_heap); }

 private:
  vMallocAllocator m_heap;
  std::atomic<vAllocator*> m_source = &m_heap;
};

}  // namespace

void* vMallocAllocator::Allocate(size_t size, size_t alignment) {
  alignment = std::max(alignment, m_minimumAlignment);
  // posix_memalign also wants a multiple of the pointer size, which a power of two above this
  // limit is. Its blocks go back through free like those of malloc.
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* block = nullptr;
  return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void vMallocAllocator::Free(void* block) { std::free(block); }

vAllocator* DefaultAllocator() { return &vDefaultAllocator::Get(); }

vAllocator* SetDefaultAllocator(vAllocator* allocator) { return vDefaultAllocator::Get().SetSource(allocator); }

vAllocationWatch::vAllocationWatch() : m_earlierFailures(t_failureCount) {}

bool vAllocationWatch::HasFailed() const { return t_failureCount != m_earlierFailures; }

}  // namespace ZUN
