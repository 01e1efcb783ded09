#pragma once

#include <cstddef>

#include "kernel/vExport.h"

namespace ZUN {

/// Where the engine's containers get their storage. An allocator outlives every block it handed out.
class VRENDER_API vAllocator {
 public:
  virtual ~vAllocator() = default;

  /// `alignment` is a power of two. Returns null when the memory cannot be had.
  virtual void* Allocate(size_t size, size_t alignment) = 0;
  /// Accepts null.
  virtual void Free(void* block) = 0;
  /// The allocator that a copy of a container drawing on this one draws on: this one, unless it lives inside the
  /// object whose containers it serves, which the copy may outlive.
  virtual vAllocator* ForCopies() { return this; }
};

/// The standard heap. Any thread.
class VRENDER_API vMallocAllocator final : public vAllocator {
 public:
  explicit constexpr vMallocAllocator(size_t minimumAlignment = 8) : m_minimumAlignment(minimumAlignment) {}

  void* Allocate(size_t size, size_t alignment) override;
  void Free(void* block) override;

 private:
  size_t m_minimumAlignment;
};

/// The allocator of every container that was given none. It logs its failures. Any thread; usable before main and
/// after it.
VRENDER_API vAllocator* DefaultAllocator();

/// Has the default allocator draw on `allocator`, or with null on the standard heap again, and returns what it drew on
/// before. A block goes back to whichever is set when it is freed: call this before any other function of the engine,
/// unless the two accept each other's blocks. Any thread.
VRENDER_API vAllocator* SetDefaultAllocator(vAllocator* allocator);

/// Storage for the small parts of a scene that every frame reads, such as a geometry, its arrays and its draw
/// commands. A host allocates its bulk data between them, which would leave each part on a memory page of its own;
/// kept here, the parts of many nodes share pages, in huge pages where the system gives them on request. Blocks of at
/// most 512 bytes and an alignment of at most 16 are carved from chunks that it draws from the default allocator and
/// keeps; others, and all of them when a chunk cannot be had, are the default allocator's. Any thread.
VRENDER_API vAllocator* PartsAllocator();

/// As PartsAllocator, in chunks of its own, for the small blocks that a host makes many of in building a scene and
/// that frames do not read, such as the streams of meshes and their data: in huge pages they take a fault for each
/// 2 MiB where the heap's small pages take one for each 4 KiB, and they stay apart from the parts that frames read.
/// Any thread.
VRENDER_API vAllocator* SceneDataAllocator();

}  // namespace ZUN
