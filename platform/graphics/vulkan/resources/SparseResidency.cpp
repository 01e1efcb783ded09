/*
 * Gives the mip levels of a sparse image their memory when they are asked for. MakeResident works
 * out which levels lack it, lets the binder allocate for them and bind everything in one
 * submission, then marks them resident and records a clear of each. The binder holds the
 * allocations until the binding has succeeded, so after a failure before that point neither the
 * image's memory list nor `residentMips` has changed.
 */
#include <algorithm>
#include <vector>

#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/resources/ImageStorage.h"

namespace gfx {
namespace {

/// Gathers memory for parts of a sparse image, and binds it all at once.
class SparseBinder {
 public:
  // Keeps a reference to `layout`, which therefore has to outlive the binder.
  SparseBinder(Backend& backend, ImageStorage& storage, const vk::SparseImageMemoryRequirements& layout)
      : m_backend(backend),
        m_storage(storage),
        m_layout(layout),
        m_page(backend.device->getImageMemoryRequirements(*storage.image)) {}

  bool AddLevel(uint32_t mip) {
    const vk::Extent3D extent = m_storage.GetExtent(mip);
    const vk::Extent3D& tile = m_layout.formatProperties.imageGranularity;
    // Rounds up to whole tiles: a level of 300x200 with tiles of 128x128 needs 3 * 2 = 6 pages.
    // For a sparse image the required alignment is also the size of one page in bytes.
    const vk::DeviceSize pages = vk::DeviceSize{(extent.width + tile.width - 1) / tile.width} *
                                 ((extent.height + tile.height - 1) / tile.height);
    for (uint32_t slice = 0; slice < m_storage.info.arrayLayers; ++slice) {
      const Allocation& memory = Allocate(pages * m_page.alignment);
      if (!memory) return false;
      m_levels.emplace_back(vk::ImageSubresource(m_storage.format.GetMainAspect(), mip, slice), vk::Offset3D(), extent,
                            memory.GetMemory(), memory.GetOffset());
    }
    return true;
  }

  /// The levels that are smaller than a tile share their memory.
  bool AddTail() {
    const bool single =
        static_cast<bool>(m_layout.formatProperties.flags & vk::SparseImageFormatFlagBits::eSingleMiptail);
    // A single tail serves all layers; otherwise each layer has its own, one stride after the
    // last.
    for (uint32_t i = 0; i < (single ? 1 : m_storage.info.arrayLayers); ++i) {
      const Allocation& memory = Allocate(m_layout.imageMipTailSize);
      if (!memory) return false;
      m_tails.emplace_back(m_layout.imageMipTailOffset + i * m_layout.imageMipTailStride, m_layout.imageMipTailSize,
                           memory.GetMemory(), memory.GetOffset());
    }
    return true;
  }

  bool Bind() {
    const vk::SparseImageOpaqueMemoryBindInfo tails(*m_storage.image, m_tails);
    const vk::SparseImageMemoryBindInfo levels(*m_storage.image, m_levels);
    vk::BindSparseInfo info;
    if (!m_tails.empty()) info.setImageOpaqueBinds(tails);
    if (!m_levels.empty()) info.setImageBinds(levels);

    // Binding is not ordered with the queue's other work.
    m_backend.queue.WaitIdle();
    if (!Check(m_backend.device.GetQueue().bindSparse(info), "bind a sparse texture's memory")) return false;
    // No semaphore is signalled, so this wait is what keeps later commands from using the memory
    // before it is bound.
    m_backend.queue.WaitIdle();
    std::ranges::move(m_memory, std::back_inserter(m_storage.memory));
    return true;
  }

 private:
  // The reference points into a vector and holds only until the next call, so callers have to read
  // it at once.
  const Allocation& Allocate(vk::DeviceSize size) {
    return m_memory.emplace_back(m_backend.memory.AllocateForImage({size, m_page.alignment, m_page.memoryTypeBits}));
  }

  Backend& m_backend;
  ImageStorage& m_storage;
  const vk::SparseImageMemoryRequirements& m_layout;
  vk::MemoryRequirements m_page;
  std::vector<Allocation> m_memory;
  std::vector<vk::SparseImageMemoryBind> m_levels;
  std::vector<vk::SparseMemoryBind> m_tails;
};

// Sets bits `first` up to, but not including, `end`: (2, 5) gives 32 - 4 = 28, which is bits 2, 3
// and 4. `end` has to stay below 32.
constexpr uint32_t MipBits(uint32_t first, uint32_t end) { return (1u << end) - (1u << first); }

}  // namespace

bool ImageStorage::MakeResident(Backend& backend, uint32_t firstMip, uint32_t mipCount) {
  uint32_t missing = MipBits(firstMip, firstMip + mipCount) & ~residentMips;
  if (!IsSparse() || missing == 0) return true;
  const auto layouts = backend.device->getImageSparseMemoryRequirements(*image);
  if (layouts.empty()) return false;

  SparseBinder binder(backend, *this, layouts.front());
  // An image without a tail may report a first level past its last one. The tail then starts at
  // the level count and is empty.
  const uint32_t tailStart = std::min(layouts.front().imageMipTailFirstLod, info.mipLevels);
  for (uint32_t mip = 0; mip < tailStart; ++mip) {
    if ((missing >> mip & 1) && !binder.AddLevel(mip)) return false;
  }
  if (missing >> tailStart != 0) {
    if (!binder.AddTail()) return false;
    // The tail is bound as a whole, so all its levels become resident together. With 8 levels and
    // a tail from 5, asking for level 6 turns the mask from 64 into 224.
    missing |= MipBits(tailStart, info.mipLevels);
  }
  if (!binder.Bind()) return false;
  residentMips |= missing;

  const vk::CommandBuffer commands = backend.uploader.Touch({&uploadStamp});
  for (uint32_t mip = 0; commands && mip < info.mipLevels; ++mip) {
    // New memory has undefined contents, so tail levels that nobody asked for are cleared too.
    if (missing >> mip & 1) RecordInitialClear(commands, *this, mip, 1);
  }
  return true;
}

}  // namespace gfx
