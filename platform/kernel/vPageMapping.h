#pragma once

#include <cstddef>

#include "kernel/vExport.h"

namespace ZUN {

/// Maps every memory page of a range that the caller is about to write, in one call, in place of a fault on the first
/// write to each page. For memory that is written whole soon after it is obtained, such as a new buffer or a block of
/// a pool. Ranges below `kFewestBytesToMap` are left alone: a call would cost more than their faults. The pages past
/// the range's ends must belong to the same mapping. Contents are unchanged; a system without the request faults the
/// pages in as before. Any thread.
VRENDER_API void MapPagesForWriting(void* start, size_t size);

inline constexpr size_t kFewestBytesToMap = 64 * 1024;

/// Whether every memory page of a range is mapped. For addresses from a library that may report success for a
/// mapping that failed. Any thread.
VRENDER_API bool IsMapped(const void* start, size_t size);

/// Gives the whole memory pages inside a range of shared memory back to the system; they read as zero afterwards.
/// For pages mapped ahead of a writer that did not come. Memory of another kind is left as it is. Any thread.
VRENDER_API void ReleaseSharedPages(void* start, size_t size);

/// Sets a range of memory to zero. The whole pages inside it that are shared memory go back to the system, which reads
/// them as zero and gives them memory again only when they are written: new memory costs a writer most where it is
/// first touched. The rest is written. Any thread.
VRENDER_API void ZeroPages(void* start, size_t size);

}  // namespace ZUN
