#include "kernel/vPageMapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace ZUN {

void MapPagesForWriting([[maybe_unused]] void* start, [[maybe_unused]] size_t size) {
#ifdef MADV_POPULATE_WRITE
  if (size < kFewestBytesToMap) return;
  static const auto kPageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = reinterpret_cast<uintptr_t>(start) / kPageSize * kPageSize;
  const uintptr_t end = reinterpret_cast<uintptr_t>(start) + size;
  madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
}

bool IsMapped(const void* start, size_t size) {
  static const auto kPageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto address = reinterpret_cast<uintptr_t>(start);
  if (address == 0 || size > UINTPTR_MAX - address) return false;
  const uintptr_t first = address / kPageSize * kPageSize;
  // Fails with ENOMEM where a page of the range is not mapped; asynchronous, it has nothing else to do.
  return msync(reinterpret_cast<void*>(first), address + size - first, MS_ASYNC) == 0;
}

void ReleaseSharedPages([[maybe_unused]] void* start, [[maybe_unused]] size_t size) {
#ifdef MADV_REMOVE
  static const auto kPageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + kPageSize - 1) / kPageSize * kPageSize;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + size) / kPageSize * kPageSize;
  if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_REMOVE);
#endif
}

}  // namespace ZUN
