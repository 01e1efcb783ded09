#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/vTexture.h"
#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/device/MemoryAllocator.h"
#include "graphics/vulkan/device/Uploader.h"
#include "graphics/vulkan/resources/Formats.h"

namespace gfx {

class Backend;

/// Every image is in this layout from its creation on. It serves every use, also several at once, such as a depth
/// buffer that is tested against and sampled, so only accesses need ordering.
inline constexpr vk::ImageLayout kImageLayout = vk::ImageLayout::eGeneral;

/// A Vulkan image with its memory, shared by a texture and its views.
struct ImageStorage {
  /// Null, after a log line, when the device cannot make it.
  static std::shared_ptr<ImageStorage> Create(Backend& backend, const vTexture::ResourceDesc& desc);

  /// Gives memory to those of the mip levels of a sparse image that have none.
  bool MakeResident(Backend& backend, uint32_t firstMip, uint32_t mipCount);

  bool IsSparse() const { return static_cast<bool>(info.flags & vk::ImageCreateFlagBits::eSparseResidency); }
  vk::Extent3D GetExtent(uint32_t mip) const;

  std::vector<Allocation> memory;
  vk::UniqueImage image;
  vk::ImageCreateInfo info;
  TextureFormat format;
  uint32_t residentMips = 0;  ///< Of a sparse image: a bit for each level.
  UploadStamp uploadStamp;
};

/// Zeroes the range; depth becomes 1. Compressed images stay as they are.
void RecordInitialClear(vk::CommandBuffer commands, const ImageStorage& storage, uint32_t firstMip, uint32_t mipCount);

}  // namespace gfx
