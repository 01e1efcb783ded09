/*
 * Replaces the program's global new and delete, and on request the engine's default allocator, so
 * that blocks from both add to one byte count. A block is charged what malloc_usable_size reports
 * and credited the same when it is freed. Injected failures strike new alone, not the metered
 * allocator.
 */
#include "faults/HeapMeter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "kernel/vAllocator.h"
#include "kernel/vImmortal.h"

namespace {

constinit std::atomic<int64_t> s_bytesInUse = 0;
constexpr int64_t kNoFailure = -1;
constinit std::atomic<int64_t> s_newsUntilFailure = kNoFailure;

bool IsNewRefused() {
  // After FailNewAfter(2) the counter reads 2 and 1 for two successes, then 0 for the failure,
  // which leaves -1: the value that means no failure is due.
  return s_newsUntilFailure.load(std::memory_order_relaxed) != kNoFailure &&
         s_newsUntilFailure.fetch_sub(1, std::memory_order_relaxed) == 0;
}

void* Count(void* block) {
  // A null block has a usable size of 0, so a failed allocation passes through uncounted.
  s_bytesInUse += static_cast<int64_t>(malloc_usable_size(block));
  return block;
}

void Release(void* block) {
  s_bytesInUse -= static_cast<int64_t>(malloc_usable_size(block));
  std::free(block);
}

class MeteredAllocator : public ZUN::vAllocator {
 public:
  void* Allocate(size_t size, size_t alignment) override { return Count(m_heap.Allocate(size, alignment)); }
  void Free(void* block) override { Release(block); }

 private:
  ZUN::vMallocAllocator m_heap;
};

}  // namespace

void* operator new(size_t size, const std::nothrow_t&) noexcept {
  // malloc(0) may answer null, which would pass for running out.
  return IsNewRefused() ? nullptr : Count(std::malloc(size ? size : 1));
}
void* operator new(size_t size) {
  if (void* block = operator new(size, std::nothrow)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }

namespace test {

HeapMeter::HeapMeter() {
  static ZUN::vImmortal<MeteredAllocator> s_allocator;
  ZUN::SetDefaultAllocator(&*s_allocator);
}

HeapMeter::~HeapMeter() { ZUN::SetDefaultAllocator(nullptr); }

int64_t HeapMeter::Read() const { return s_bytesInUse; }

void FailNewAfter(uint64_t count) { s_newsUntilFailure = static_cast<int64_t>(count); }

void LetNewSucceed() { s_newsUntilFailure = kNoFailure; }

}  // namespace test
