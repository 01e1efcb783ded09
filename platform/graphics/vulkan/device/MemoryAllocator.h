#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>

#include "graphics/vulkan/Vulkan.h"
#include "kernel/vPageMapper.h"

namespace gfx {

class Device;
class MemoryAllocator;

inline constexpr vk::DeviceSize kMiB = vk::DeviceSize{1024} * 1024;

enum class MemoryUsage {
  Device,    ///< Fastest for the GPU. Mapped too, where GPU and host share their memory.
  Upload,    ///< Mapped and coherent; the host writes it.
  Readback,  ///< Mapped, coherent and if possible cached; the host reads it.
};

/// Whether a failure to allocate logs a line. A caller that goes on to try less has only its last failure told.
enum class FailureReport { Logged, Silent };

/// One allocation of device memory, which many resources share.
struct MemoryBlock {
  vk::UniqueDeviceMemory memory;
  std::byte* mapped = nullptr;
  vk::DeviceSize size = 0;
  vk::DeviceSize used = 0;
  uint32_t type = 0;
  bool holdsImages = false;
  std::map<vk::DeviceSize, vk::DeviceSize> freeRanges;  ///< Size by offset; never adjacent.
  vk::DeviceSize carvedEnd = 0;                          ///< The furthest end of any allocation.
  vk::DeviceSize mappedEnd = 0;                          ///< Of the pages given to the page mapper.
};

/// A range of a block, given back on destruction.
class Allocation {
 public:
  Allocation() = default;
  Allocation(Allocation&& other) noexcept { *this = std::move(other); }
  Allocation& operator=(Allocation&& other) noexcept;
  ~Allocation();

  explicit operator bool() const { return m_block != nullptr; }
  vk::DeviceMemory GetMemory() const { return *m_block->memory; }
  vk::DeviceSize GetOffset() const { return m_offset; }
  /// Null when the host cannot reach the memory.
  std::byte* GetMapped() const { return m_block->mapped ? m_block->mapped + m_offset : nullptr; }

 private:
  friend class MemoryAllocator;

  MemoryAllocator* m_allocator = nullptr;
  MemoryBlock* m_block = nullptr;
  vk::DeviceSize m_offset = 0;
  vk::DeviceSize m_size = 0;
};

/// Sub-allocates device memory. Buffers and images get blocks of their own, so their granularity never matters.
class MemoryAllocator {
 public:
  explicit MemoryAllocator(const Device& device);

  /// Empty, after a log line unless it is silent, when the memory has run out or cannot be mapped.
  Allocation AllocateForBuffer(const vk::MemoryRequirements& requirements, MemoryUsage usage,
                               FailureReport report = FailureReport::Logged);
  Allocation AllocateForImage(const vk::MemoryRequirements& requirements);
  /// Empty blocks are otherwise kept, one of a kind.
  void ReleaseEmptyBlocks();
  /// Has the memory pages of a range of mapped memory that the host is about to write mapped in the background. The
  /// range lies in a buffer of this allocator.
  void MapSoon(std::byte* start, size_t size) { m_pageMapper.Map(start, size); }
  /// Gives back the pages that were mapped ahead of buffers that did not come. At the end of a frame, when the run of
  /// new buffers of a scene being built is over.
  void ReleasePagesMappedAhead();

  uint32_t GetBlockCount() const { return static_cast<uint32_t>(m_blocks.size()); }
  vk::DeviceSize GetBytesAllocated() const;
  vk::DeviceSize GetBytesInUse() const;
  vk::DeviceSize GetDeviceLocalSize() const;

 private:
  friend class Allocation;

  Allocation Allocate(const vk::MemoryRequirements& requirements, MemoryUsage usage, bool forImage,
                      FailureReport report);
  Allocation AllocateFromType(const vk::MemoryRequirements& requirements, uint32_t type, bool forImage);
  Allocation Carve(MemoryBlock& block, const vk::MemoryRequirements& requirements);
  MemoryBlock* AddBlock(vk::DeviceSize size, uint32_t type, bool forImage);
  void Free(MemoryBlock& block, vk::DeviceSize offset, vk::DeviceSize size);
  /// The host mostly writes a new buffer at once and whole, and new buffers follow each other in a block: the pages
  /// past one that reaches further than any before are mapped in the background, ready for the next.
  void MapAhead(MemoryBlock& block, vk::DeviceSize end);
  void RemoveBlocks(const std::function<bool(const MemoryBlock&)>& isRemoved);

  const Device& m_device;
  vk::PhysicalDeviceMemoryProperties m_properties;
  std::list<MemoryBlock> m_blocks;
  ZUN::vPageMapper m_pageMapper;  // last, so that it stops first: it may still be mapping pages of a block
};

}  // namespace gfx
