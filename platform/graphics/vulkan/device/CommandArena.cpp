#include "graphics/vulkan/device/CommandArena.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace gfx {

/// Lies just ahead of what the driver gets. A block aligned more strictly than the granule starts further in.
struct CommandArena::Header {
  uint32_t sizeClass;
  uint32_t offset;  ///< From the start of the block to what the driver got.
  uint64_t unused;
};

namespace {

constexpr size_t kFirstLargeShift = std::bit_width(size_t{1024});  // the first large class holds 2 KiB

void* VKAPI_CALL AllocateIn(void* arena, size_t size, size_t alignment, VkSystemAllocationScope) {
  return static_cast<CommandArena*>(arena)->Allocate(size, alignment);
}

void* VKAPI_CALL ReallocateIn(void* arena, void* original, size_t size, size_t alignment, VkSystemAllocationScope) {
  return static_cast<CommandArena*>(arena)->Reallocate(original, size, alignment);
}

void VKAPI_CALL FreeIn(void* arena, void* memory) { static_cast<CommandArena*>(arena)->Free(memory); }

}  // namespace

CommandArena::~CommandArena() {
  while (FreeBlock* owned = m_owned) {
    m_owned = owned->next;
    std::free(owned);
  }
}

CommandArena::CommandArena() : m_callbacks(this, AllocateIn, ReallocateIn, FreeIn) {}

size_t CommandArena::ClassOf(size_t size) {
  if (size <= kLargestCarved) return (size + kGranule - 1) / kGranule - 1;
  return kCarvedClasses + std::bit_width(size - 1) - kFirstLargeShift;
}

size_t CommandArena::CapacityOf(size_t sizeClass) {
  if (sizeClass < kCarvedClasses) return (sizeClass + 1) * kGranule;
  return size_t{1} << (sizeClass - kCarvedClasses + kFirstLargeShift);
}

std::byte* CommandArena::AllocateOwned(size_t bytes) {
  // The link takes a granule, so that what follows keeps the system's alignment. From the C library, as the driver's
  // own allocations would be: a failure to allocate an engine object is not a failure to record.
  auto* owned = static_cast<FreeBlock*>(std::malloc(kGranule + bytes));
  if (!owned) return nullptr;
  owned->next = std::exchange(m_owned, owned);
  return reinterpret_cast<std::byte*>(owned) + kGranule;
}

std::byte* CommandArena::Carve(size_t bytes) {
  if (static_cast<size_t>(m_slabEnd - m_slabNext) < bytes) {
    std::byte* slab = AllocateOwned(kSlabSize);
    if (!slab) return nullptr;
    m_slabNext = slab;
    m_slabEnd = slab + kSlabSize;
  }
  return std::exchange(m_slabNext, m_slabNext + bytes);
}

void* CommandArena::Take(size_t sizeClass) {
  if (FreeBlock* block = m_free[sizeClass]) {
    m_free[sizeClass] = block->next;
    return block;
  }
  const size_t capacity = CapacityOf(sizeClass);
  return sizeClass < kCarvedClasses ? Carve(capacity) : AllocateOwned(capacity);
}

void* CommandArena::Allocate(size_t size, size_t alignment) {
  static_assert(sizeof(Header) == kGranule && alignof(std::max_align_t) <= kGranule);
  const size_t ahead = std::max(sizeof(Header), alignment);
  if (size > CapacityOf(m_free.size() - 1) - ahead) return nullptr;
  const size_t sizeClass = ClassOf(size + ahead);

  auto* block = static_cast<std::byte*>(Take(sizeClass));
  if (!block) return nullptr;
  // Blocks start on the granule; a stricter alignment is found within the room ahead.
  const auto start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t memory = (start + sizeof(Header) + alignment - 1) & ~uintptr_t{alignment - 1};
  auto* header = reinterpret_cast<Header*>(memory - sizeof(Header));
  *header = {.sizeClass = static_cast<uint32_t>(sizeClass), .offset = static_cast<uint32_t>(memory - start)};
  return reinterpret_cast<void*>(memory);
}

void* CommandArena::Reallocate(void* original, size_t size, size_t alignment) {
  if (!original) return Allocate(size, alignment);
  if (size == 0) {
    Free(original);
    return nullptr;
  }
  const Header& header = *(static_cast<const Header*>(original) - 1);
  const size_t room = CapacityOf(header.sizeClass) - header.offset;
  if (size <= room && reinterpret_cast<uintptr_t>(original) % alignment == 0) return original;
  void* moved = Allocate(size, alignment);
  if (!moved) return nullptr;  // the original stays, as the driver expects
  std::memcpy(moved, original, std::min(size, room));
  Free(original);
  return moved;
}

void CommandArena::Free(void* memory) {
  if (!memory) return;
  // The link of a free block may lie where the header did: read the header whole first.
  const Header header = *(static_cast<const Header*>(memory) - 1);
  auto* block = reinterpret_cast<FreeBlock*>(static_cast<std::byte*>(memory) - header.offset);
  block->next = m_free[header.sizeClass];
  m_free[header.sizeClass] = block;
}

}  // namespace gfx
