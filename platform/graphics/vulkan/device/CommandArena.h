#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "graphics/vulkan/Vulkan.h"

namespace gfx {

/// The host memory of one command pool: what the driver allocates for each recorded command and frees when the pool
/// is reset. Freed blocks wait on a list for their size and serve the next allocation of that size, so that a frame
/// recorded after a reset asks the C library for nothing. The memory goes back to the system only with the arena.
/// Owned beside its pool, which must be destroyed first. It takes no lock: a driver calls a pool's allocator only on
/// the thread of the command that it serves, and the commands of a pool and its buffers are never called at once.
class CommandArena {
 public:
  CommandArena();
  CommandArena(const CommandArena&) = delete;
  CommandArena& operator=(const CommandArena&) = delete;
  ~CommandArena();

  /// Callbacks that allocate from this arena, for as long as it lives. A pool's deleter keeps their address.
  const vk::AllocationCallbacks& GetCallbacks() const { return m_callbacks; }

  /// Null when memory has run out. `alignment` is a power of two.
  void* Allocate(size_t size, size_t alignment);
  void* Reallocate(void* original, size_t size, size_t alignment);
  void Free(void* memory);

 private:
  struct Header;
  struct FreeBlock {
    FreeBlock* next;
  };

  /// Blocks up to this size are carved from slabs, in steps of `kGranule`; larger ones are allocated one by one, in
  /// powers of two, and kept as well.
  static constexpr size_t kGranule = 16;
  static constexpr size_t kLargestCarved = 1024;
  static constexpr size_t kCarvedClasses = kLargestCarved / kGranule;
  static constexpr size_t kLargeClasses = 40;
  static constexpr size_t kSlabSize = size_t{64} * 1024;

  static size_t ClassOf(size_t size);
  static size_t CapacityOf(size_t sizeClass);

  void* Take(size_t sizeClass);
  std::byte* Carve(size_t bytes);

  /// Allocates `bytes` from the system, linked to the others so that the arena can give them back.
  std::byte* AllocateOwned(size_t bytes);

  vk::AllocationCallbacks m_callbacks;
  std::array<FreeBlock*, kCarvedClasses + kLargeClasses> m_free{};
  FreeBlock* m_owned = nullptr;  ///< The last slab or large block taken from the system.
  std::byte* m_slabEnd = nullptr;
  std::byte* m_slabNext = nullptr;
};

}  // namespace gfx
