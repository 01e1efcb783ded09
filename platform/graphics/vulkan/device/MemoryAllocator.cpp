/*
 * Carves buffers and images out of large blocks of device memory. A request walks the memory types
 * from best to worst; within a type it tries the blocks that exist and then adds one. Each block
 * tracks its free ranges, from which Carve takes and to which the destructor of an Allocation
 * returns, so the allocator has to outlive its allocations. For mapped blocks a page mapper works
 * in the background just past the newest allocation, and it must be waited for before a block or
 * its spare pages go away.
 */
#include "graphics/vulkan/device/MemoryAllocator.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <iterator>

#include "graphics/vulkan/Refusal.h"
#include "graphics/vulkan/device/Device.h"
#include "kernel/vPageMapping.h"

namespace gfx {
namespace {

constexpr vk::DeviceSize kBlockSize = 32 * kMiB;
/// As large as the pages that many small buffers share.
constexpr vk::DeviceSize kMappedAhead = kMiB;

/// The properties to look for, best first.
std::array<vk::MemoryPropertyFlags, 3> GetPreferences(MemoryUsage usage, bool discreteGPU) {
  using enum vk::MemoryPropertyFlagBits;
  // The empty flags that end the Device list accept any type the resource allows. Upload repeats
  // its one choice to fill the array, which costs nothing, as Allocate tries no type twice.
  const vk::MemoryPropertyFlags host = eHostVisible | eHostCoherent;
  switch (usage) {
    // The part of a discrete GPU's memory that the host can map is small.
    case MemoryUsage::Device: return {discreteGPU ? eDeviceLocal : host | eDeviceLocal, eDeviceLocal, {}};
    case MemoryUsage::Upload: return {host, host, host};
    case MemoryUsage::Readback: return {host | eHostCached, host, host};
  }
  return {};
}

}  // namespace

// Swapping hands the old range to `other`, whose destructor frees it. The move constructor starts
// from null members, so there `other` ends up empty and frees nothing.
Allocation& Allocation::operator=(Allocation&& other) noexcept {
  std::swap(m_allocator, other.m_allocator);
  std::swap(m_block, other.m_block);
  std::swap(m_offset, other.m_offset);
  std::swap(m_size, other.m_size);
  return *this;
}

Allocation::~Allocation() {
  if (m_block) m_allocator->Free(*m_block, m_offset, m_size);
}

MemoryAllocator::MemoryAllocator(const Device& device)
    : m_device(device), m_properties(device.GetPhysical().getMemoryProperties()) {}

Allocation MemoryAllocator::AllocateForBuffer(const vk::MemoryRequirements& requirements, MemoryUsage usage,
                                             FailureReport report) {
  return Allocate(requirements, usage, false, report);
}

Allocation MemoryAllocator::AllocateForImage(const vk::MemoryRequirements& requirements) {
  return Allocate(requirements, MemoryUsage::Device, true, FailureReport::Logged);
}

Allocation MemoryAllocator::Allocate(const vk::MemoryRequirements& requirements, MemoryUsage usage, bool forImage,
                                     FailureReport report) {
  const bool discreteGPU = m_device.GetProperties().deviceType == vk::PhysicalDeviceType::eDiscreteGpu;
  // One bit for each memory type the resource accepts: 0b1010 allows types 1 and 3. A type that
  // fails loses its bit, so a later, looser preference does not try it again.
  uint32_t untried = requirements.memoryTypeBits;
  for (const vk::MemoryPropertyFlags wanted : GetPreferences(usage, discreteGPU)) {
    for (uint32_t type = 0; type < m_properties.memoryTypeCount; ++type) {
      if (!(untried >> type & 1) || (m_properties.memoryTypes[type].propertyFlags & wanted) != wanted) continue;
      if (Allocation allocation = AllocateFromType(requirements, type, forImage)) return allocation;
      untried &= ~(1u << type);
    }
  }
  if (report == FailureReport::Logged) Refuse("out of device memory for %" PRIu64 " bytes", requirements.size);
  return {};
}

Allocation MemoryAllocator::AllocateFromType(const vk::MemoryRequirements& requirements, uint32_t type, bool forImage) {
  for (MemoryBlock& block : m_blocks) {
    // The free bytes are only a quick test. They may be scattered over several ranges, so Carve
    // can still fail and the search goes on.
    if (block.type != type || block.holdsImages != forImage || block.size - block.used < requirements.size) continue;
    if (Allocation allocation = Carve(block, requirements)) return allocation;
  }
  // A request above 32 MiB gets a block of exactly its size. Carving from a new block cannot fail,
  // since offset 0 suits any alignment.
  MemoryBlock* block = AddBlock(std::max(requirements.size, kBlockSize), type, forImage);
  return block ? Carve(*block, requirements) : Allocation();
}

// Takes the first free range that fits, lowest offset first. With 64 to 4096 free, a request of
// 300 bytes aligned to 256 starts at 256 and ends at 556, rounded up to 768. The ranges 64 to 256
// and 768 to 4096 stay free, and `used` grows by 512.
Allocation MemoryAllocator::Carve(MemoryBlock& block, const vk::MemoryRequirements& requirements) {
  // Rounded sizes leave no slivers between neighbours, which every later search would have to step over.
  constexpr vk::DeviceSize kGranule = 64;
  const auto alignUp = [](vk::DeviceSize value, vk::DeviceSize unit) { return (value + unit - 1) / unit * unit; };
  for (const auto& range : block.freeRanges) {
    // Copies, not references: the erase below destroys the map entry. Changing the map inside the
    // loop is fine only because this pass returns.
    const auto [start, size] = range;
    const vk::DeviceSize offset = alignUp(start, requirements.alignment);
    const vk::DeviceSize rangeEnd = start + size;
    if (offset + requirements.size > rangeEnd) continue;
    const vk::DeviceSize granule = std::max(kGranule, requirements.alignment);
    const vk::DeviceSize end = std::min(alignUp(offset + requirements.size, granule), rangeEnd);

    block.freeRanges.erase(start);
    if (offset > start) block.freeRanges.emplace(start, offset - start);
    if (end < rangeEnd) block.freeRanges.emplace(end, rangeEnd - end);
    block.used += end - offset;
    block.carvedEnd = std::max(block.carvedEnd, end);
    MapAhead(block, end);

    Allocation allocation;
    allocation.m_allocator = this;
    allocation.m_block = &block;
    allocation.m_offset = offset;
    // The rounded size, so that Free gives back exactly what was added to `used`.
    allocation.m_size = end - offset;
    return allocation;
  }
  return {};
}

MemoryBlock* MemoryAllocator::AddBlock(vk::DeviceSize size, uint32_t type, bool forImage) {
  const vk::MemoryType& memoryType = m_properties.memoryTypes[type];
  if (size > m_properties.memoryHeaps[memoryType.heapIndex].size || size > m_device.GetMaxAllocationSize())
    return nullptr;

  // Lets shaders reach buffers by address; memory for images goes without the flag.
  const vk::MemoryAllocateFlagsInfo addressable(vk::MemoryAllocateFlagBits::eDeviceAddress);
  auto memory = m_device->allocateMemoryUnique({size, type, forImage ? nullptr : &addressable});
  if (memory.result != vk::Result::eSuccess) return nullptr;

  // The software device reports success for memory that it could not map into the process, for lack of address
  // space; its own mapping then points nowhere, and so does every resource bound to the memory. Memory that can be
  // mapped is therefore checked, that of images too.
  using enum vk::MemoryPropertyFlagBits;
  void* mapped = nullptr;
  if (memoryType.propertyFlags & eHostVisible) {
    mapped = Checked(m_device->mapMemory(*memory.value, 0, VK_WHOLE_SIZE), "map memory");
    // Returning here destroys `memory`, which frees the allocation and ends its mapping.
    if (!mapped || !ZUN::IsMapped(mapped, size)) return nullptr;
    // Only buffers whose writes need no flush are written through their mapping.
    if (forImage || !(memoryType.propertyFlags & eHostCoherent)) {
      m_device->unmapMemory(*memory.value);
      mapped = nullptr;
    }
  }
  // Allocations keep pointers to their block, which a std::list leaves valid as other blocks come
  // and go.
  return &m_blocks.emplace_back(MemoryBlock{.memory = std::move(memory.value),
                                            .mapped = static_cast<std::byte*>(mapped),
                                            .size = size,
                                            .type = type,
                                            .holdsImages = forImage,
                                            .freeRanges = {{0, size}}});
}

// Returns a range and restores the rule that free ranges never touch. With 0 to 64 and 192 to 256
// free, freeing 64 to 192 steps back to the first range, then absorbs the two after it, leaving 0
// to 256.
void MemoryAllocator::Free(MemoryBlock& block, vk::DeviceSize offset, vk::DeviceSize size) {
  block.used -= size;
  auto range = block.freeRanges.emplace(offset, size).first;
  if (range != block.freeRanges.begin() && std::prev(range)->first + std::prev(range)->second == offset) --range;
  for (auto next = std::next(range); next != block.freeRanges.end() && range->first + range->second == next->first;) {
    range->second += next->second;
    next = block.freeRanges.erase(next);
  }
  if (block.used != 0) return;

  const auto isOtherSpare = [&](const MemoryBlock& other) {
    return &other != &block && other.used == 0 && other.type == block.type && other.holdsImages == block.holdsImages;
  };
  // One empty block of each type and kind stays as a spare, so that freeing and allocating in turn
  // does not go to the driver each time. Oversized blocks are never kept. `block` is gone after
  // the removal.
  if (block.size > kBlockSize || std::ranges::any_of(m_blocks, isOtherSpare)) {
    RemoveBlocks([address = &block](const MemoryBlock& other) { return &other == address; });
  }
}

void MemoryAllocator::MapAhead(MemoryBlock& block, vk::DeviceSize end) {
  // Continues where the last run stopped. An allocation ending at 256 KiB maps up to 1280 KiB; the
  // next, ending at 512 KiB, adds only 1280 to 1536 KiB.
  const vk::DeviceSize start = std::max(block.mappedEnd, end);
  const vk::DeviceSize aheadEnd = std::min(block.size, end + kMappedAhead);
  if (!block.mapped || start >= aheadEnd) return;
  m_pageMapper.Map(block.mapped + start, aheadEnd - start);
  block.mappedEnd = aheadEnd;
}

void MemoryAllocator::ReleasePagesMappedAhead() {
  const auto isMappedAhead = [](const MemoryBlock& block) { return block.mappedEnd > block.carvedEnd; };
  if (std::ranges::none_of(m_blocks, isMappedAhead)) return;
  // A run still in progress could otherwise map the pages again after their release.
  m_pageMapper.Wait();
  for (MemoryBlock& block : m_blocks) {
    if (!isMappedAhead(block)) continue;
    // Nothing was ever carved past the furthest end, so no resource holds these pages.
    ZUN::ReleaseSharedPages(block.mapped + block.carvedEnd, block.mappedEnd - block.carvedEnd);
    // Lets MapAhead start again from here when the block is next carved.
    block.mappedEnd = block.carvedEnd;
  }
}

void MemoryAllocator::RemoveBlocks(const std::function<bool(const MemoryBlock&)>& isRemoved) {
  // Destroying a block unmaps its memory, which the page mapper may still be touching.
  m_pageMapper.Wait();
  m_blocks.remove_if(isRemoved);
}

void MemoryAllocator::ReleaseEmptyBlocks() {
  RemoveBlocks([](const MemoryBlock& block) { return block.used == 0; });
}

vk::DeviceSize MemoryAllocator::GetBytesAllocated() const {
  vk::DeviceSize sum = 0;
  for (const MemoryBlock& block : m_blocks) sum += block.size;
  return sum;
}

// Includes the rounding of sizes, but not the gaps that alignment leaves in front, which stay
// free.
vk::DeviceSize MemoryAllocator::GetBytesInUse() const {
  vk::DeviceSize sum = 0;
  for (const MemoryBlock& block : m_blocks) sum += block.used;
  return sum;
}

// The largest device-local heap, not the sum of them.
vk::DeviceSize MemoryAllocator::GetDeviceLocalSize() const {
  vk::DeviceSize largest = 0;
  for (uint32_t i = 0; i < m_properties.memoryHeapCount; ++i) {
    const vk::MemoryHeap& heap = m_properties.memoryHeaps[i];
    if (heap.flags & vk::MemoryHeapFlagBits::eDeviceLocal) largest = std::max(largest, heap.size);
  }
  return largest;
}

}  // namespace gfx
