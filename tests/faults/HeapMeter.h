#pragma once

#include <cstdint>

namespace test {

/// Sees the engine's memory: what comes from `new`, in all of this program, and from the default allocator. It does
/// not see a driver's C allocations; the software driver keeps a table that grows with every frame.
class HeapMeter {
 public:
  HeapMeter();
  ~HeapMeter();
  HeapMeter(const HeapMeter&) = delete;
  HeapMeter& operator=(const HeapMeter&) = delete;

  /// Bytes in use, from an arbitrary zero.
  int64_t Read() const;
};

/// Has one `new` fail, in any thread, once `count` more have succeeded, unless `LetNewSucceed` comes first.
void FailNewAfter(uint64_t count);
void LetNewSucceed();

}  // namespace test
