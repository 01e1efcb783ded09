/*
 * Runs the first-frame sweep on the engine's default allocator: a replacement answers null for the
 * one allocation that Fault::Strikes picks and hands the others, and the frees, to a malloc heap.
 */
#include <gtest/gtest.h>

#include "faults/FirstFrame.h"
#include "kernel/vAllocator.h"
#include "kernel/vImmortal.h"

namespace {

class FailingAllocator : public ZUN::vAllocator {
 public:
  void* Allocate(size_t size, size_t alignment) override {
    return test::Fault::Strikes() ? nullptr : m_heap.Allocate(size, alignment);
  }
  void Free(void* block) override { m_heap.Free(block); }

 private:
  ZUN::vMallocAllocator m_heap;
};

TEST(AllocationFailureDeathTest, IsReportedDuringLoadAndFirstFrame) {
  static ZUN::vImmortal<FailingAllocator> s_allocator;
  test::SweepFirstFrame({.install = [] { ZUN::SetDefaultAllocator(&*s_allocator); }, .maxRuns = 40});
}

}  // namespace
