/*
 * Turns byte ranges into page ranges and passes them to the kernel. Mapping and the mapped check
 * round the start down, so that a partly covered page counts. Releasing rounds inward, so that
 * bytes outside the range keep their contents. ZeroPages releases what it can and writes the rest.
 */
#include "kernel/vPageMapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ZUN {

void MapPagesForWriting([[maybe_unused]] void* start, [[maybe_unused]] size_t size) {
#ifdef MADV_POPULATE_WRITE
  if (size < kFewestBytesToMap) return;
  static const auto kPageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // madvise takes only a page-aligned address: with pages of 4096 bytes, a start of 10000 becomes
  // 8192.
  const uintptr_t first = reinterpret_cast<uintptr_t>(start) / kPageSize * kPageSize;
  const uintptr_t end = reinterpret_cast<uintptr_t>(start) + size;
  madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
}

bool IsMapped(const void* start, size_t size) {
  static const auto kPageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto address = reinterpret_cast<uintptr_t>(start);
  // The second test keeps the end of the range from wrapping round the address space.
  if (address == 0 || size > UINTPTR_MAX - address) return false;
  const uintptr_t first = address / kPageSize * kPageSize;
  // Fails with ENOMEM where a page of the range is not mapped; asynchronous, it has nothing else to do.
  return msync(reinterpret_cast<void*>(first), address + size - first, MS_ASYNC) == 0;
}

namespace {

/// The whole pages inside a range.
struct WholePages {
  std::byte* first;
  std::byte* end;
};

WholePages WholePagesOf(void* start, size_t size) {
  static const auto kPageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + kPageSize - 1) / kPageSize * kPageSize;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + size) / kPageSize * kPageSize;
  // With pages of 4096 bytes, start 5000 and size 10000 give 8192 to 12288. Size 100 gives 8192
  // and 4096, which the maximum turns into an empty range.
  return {reinterpret_cast<std::byte*>(first), reinterpret_cast<std::byte*>(std::max(first, end))};
}

/// False where the system keeps them, as it does pages that are not shared memory.
bool ReleaseWholePages([[maybe_unused]] WholePages pages) {
#ifdef MADV_REMOVE
  return pages.first == pages.end || madvise(pages.first, static_cast<size_t>(pages.end - pages.first), MADV_REMOVE) == 0;
#else
  return pages.first == pages.end;
#endif
}

}  // namespace

void ReleaseSharedPages(void* start, size_t size) { ReleaseWholePages(WholePagesOf(start, size)); }

void ZeroPages(void* start, size_t size) {
  auto* const bytes = static_cast<std::byte*>(start);
  std::byte* const stop = bytes + size;
  WholePages pages = WholePagesOf(start, size);
  pages.first = std::min(pages.first, stop);
  pages.end = std::max(pages.end, pages.first);
  // Where the system keeps the pages, the gap closes at its start, and the second memset writes
  // everything from there on.
  if (!ReleaseWholePages(pages)) pages.end = pages.first;
  std::memset(bytes, 0, static_cast<size_t>(pages.first - bytes));
  std::memset(pages.end, 0, static_cast<size_t>(stop - pages.end));
}

}  // namespace ZUN
