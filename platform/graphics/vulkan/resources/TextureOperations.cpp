/*
 * Carries out the vGraphicsCore calls that create, fill, name and delete textures and the images
 * made from them. An upload is turned into one copy region per slice and level, converted into
 * staging memory and recorded as a single copy, after which the mip levels may be generated. The
 * helpers report a bad request as a string, or null for none, and the public calls log it with the
 * handle. An upload's range and data size are checked before memory is made resident or staged, so
 * a refused one leaves the texture as it was.
 */
#include <algorithm>
#include <optional>
#include <vector>

#include "graphics/vGraphicsCore.h"
#include "graphics/vTextureUtils.h"
#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/commands/Transfers.h"

namespace gfx {
namespace {

uint32_t GetBlockSide(const TextureFormat& format) { return vTextureUtils::IsCompressed(format.type) ? 4 : 1; }

// Counts texels, or blocks of 4 by 4 for compressed formats, with partial blocks rounded up: 10 by
// 6 texels make 3 * 2 = 6 blocks. Depth is not divided.
size_t CountElements(const TextureFormat& format, const vk::Extent3D& extent) {
  const uint32_t side = GetBlockSide(format);
  return size_t{(extent.width + side - 1) / side} * ((extent.height + side - 1) / side) * extent.depth;
}

/// The transfer's box within a level; nothing when it reaches outside or splits a block.
std::optional<vk::BufferImageCopy> FindBox(const Texture& texture, const vTexture::TransferDesc& transfer,
                                           uint32_t mip) {
  const vk::Extent3D level = texture.GetExtent(mip);
  const std::array<uint32_t, 3> limit = {level.width, level.height, level.depth};
  std::array<uint32_t, 3> size{};
  for (size_t axis = 0; axis < size.size(); ++axis) {
    const uint32_t start = transfer.offset[axis];
    // Compares with what is left after the start, since start plus extent could overflow. The
    // first test keeps the subtraction from wrapping.
    if (start >= limit[axis] || transfer.extent[axis] > limit[axis] - start) return std::nullopt;
    // An extent of 0 means the rest of the level along that axis.
    size[axis] = transfer.extent[axis] != 0 ? transfer.extent[axis] : limit[axis] - start;
    const uint32_t side = axis < 2 ? GetBlockSide(texture.GetFormat()) : 1;
    // A box starts on a block's edge and ends on one or at the level's edge. In a compressed level
    // 10 texels wide, start 8 with size 2 passes as 8 + 2 = 10, while start 4 with size 2 is
    // refused.
    if (start % side != 0 || (size[axis] % side != 0 && start + size[axis] != limit[axis])) return std::nullopt;
  }
  vk::BufferImageCopy box;
  box.imageOffset = vk::Offset3D(transfer.offset[0], transfer.offset[1], transfer.offset[2]);
  box.imageExtent = vk::Extent3D(size[0], size[1], size[2]);
  return box;
}

/// The count itself, or what remains; 0 when the range does not fit.
uint32_t FitCount(uint32_t first, uint32_t count, uint32_t total) {
  if (first >= total) return 0;
  if (count == vTexture::TransferDesc::kRemaining) return total - first;
  // A count of 0 is taken as 1. With 5 in total and first 3, a count of 2 fits and a count of 3
  // gives 0.
  return count <= total - first ? std::max(count, 1u) : 0;
}

/// One region for each slice and level, in the order of the data; empty when the range is not the texture's.
std::vector<vk::BufferImageCopy> ListRegions(const Texture& texture, const vTexture::TransferDesc& transfer) {
  const uint32_t mipCount = FitCount(transfer.firstMip, transfer.mipCount, texture.GetMipCount());
  const uint32_t sliceCount = FitCount(transfer.firstSlice, transfer.sliceCount, texture.GetSliceCount());
  std::vector<vk::BufferImageCopy> regions;
  for (uint32_t slice = transfer.firstSlice; slice - transfer.firstSlice < sliceCount; ++slice) {
    for (uint32_t mip = transfer.firstMip; mip - transfer.firstMip < mipCount; ++mip) {
      auto region = FindBox(texture, transfer, mip);
      // One level that does not fit refuses the whole transfer. The same offset and extent apply
      // to every level, so an extent of 64 that fills level 0 is too large for level 1.
      if (!region) return {};
      // GetLayers names all aspects of the format, but a buffer copy takes a single one per
      // region.
      region->imageSubresource = texture.GetLayers(mip, slice, 1).setAspectMask(texture.GetFormat().GetMainAspect());
      regions.push_back(*region);
    }
  }
  return regions;
}

/// Null when the upload was recorded, or failed for want of memory.
const char* Upload(Backend& backend, Texture& texture, const vTexture::TransferDesc& transfer) {
  // Vulkan copies buffers only into images with one sample.
  if (texture.IsMultisampled()) return "the texture is multisampled";
  std::vector<vk::BufferImageCopy> regions = ListRegions(texture, transfer);
  if (regions.empty()) return "the range is not within the texture";

  const TextureFormat& format = texture.GetFormat();
  size_t elements = 0;
  vk::DeviceSize stagingSize = 0;
  for (vk::BufferImageCopy& region : regions) {
    constexpr vk::DeviceSize kAlignment = 16;
    const size_t count = CountElements(format, region.imageExtent);
    elements += count;
    region.bufferOffset = stagingSize;
    // Rounds up so that the next region starts at a multiple of 16: 5 elements of 4 bytes need 20
    // and take 32. The staging size counts elements as stored, while the check below counts them
    // as the host has them.
    stagingSize += (count * format.elementSize + kAlignment - 1) / kAlignment * kAlignment;
  }
  const uint32_t hostSize = GetHostElementSize(format.type);
  // The host's data is packed without gaps between regions. Data longer than needed is accepted.
  if (transfer.data.size() < elements * hostSize) return "the data is too short";

  ImageStorage& storage = texture.GetStorage();
  // The regions are ordered by slice, then level, so the first has the lowest level and the last
  // the highest. Both are in the image's numbering: levels 3 to 5 give a count of 5 + 1 - 3 = 3.
  const uint32_t firstMip = regions.front().imageSubresource.mipLevel;
  if (!storage.MakeResident(backend, firstMip, regions.back().imageSubresource.mipLevel + 1 - firstMip)) return nullptr;
  const Uploader::Staging staging = backend.uploader.Stage(stagingSize);
  if (!staging.data) return nullptr;

  const auto* source = static_cast<const std::byte*>(transfer.data.get());
  for (vk::BufferImageCopy& region : regions) {
    const size_t count = CountElements(format, region.imageExtent);
    ConvertForUpload(format, source, staging.data + region.bufferOffset, count);
    source += count * hostSize;
    // Until here the offset counted from staging.data, where the conversion writes. The copy needs
    // it from the start of the staging buffer.
    region.bufferOffset += staging.offset;
  }
  if (const vk::CommandBuffer commands = backend.uploader.Touch({&storage.uploadStamp})) {
    commands.copyBufferToImage(staging.buffer, texture.GetImage(), kImageLayout, regions);
  }
  return nullptr;
}

void UploadMips(Backend& backend, Texture& texture) {
  ImageStorage& storage = texture.GetStorage();
  // Covers all levels of the texture, because the upload may have made only some of them resident.
  // GetLayers gives the first one in the image's numbering.
  if (!storage.MakeResident(backend, texture.GetLayers(0, 0, 1).mipLevel, texture.GetMipCount())) return;
  if (const vk::CommandBuffer commands = backend.uploader.Touch({&storage.uploadStamp})) RecordMips(commands, texture);
}

const char* FindFault(const vImage::Desc& desc, const Texture* texture) {
  if (!texture) return "the texture is not live";
  if (!texture->AllowsStorage()) return "shaders cannot store to the texture";
  if (desc.mipLevel >= texture->GetMipCount()) return "the texture has no such level";
  // kAllLayers is a marker and not a layer number, so it skips the bound.
  if (desc.layer != vImage::Desc::kAllLayers && desc.layer >= texture->GetSliceCount())
    return "the texture has no such layer";
  return nullptr;
}

}  // namespace
}  // namespace gfx

using namespace gfx;

void vGraphicsCore::CreateTexture(vxResourceBatch*, const vTexture::ResourceDesc& desc, handletd<vTexture>* out) {
  CreateObject(out, [&](Backend& backend) {
    auto texture = Texture::Create(backend, desc);
    return texture ? backend.textures.Add(std::move(texture)) : handletd<vTexture>();
  });
}

void vGraphicsCore::UpdateTexture(vxResourceBatch*, handletd<vTexture> handle, const vTexture::TransferDesc& transfer) {
  const LockedBackend backend;
  if (!backend) return;
  const auto* texture = backend->textures.FindLive(handle);
  // A missing texture counts as a fault too, so the branch below can use the pointer without
  // another test. Mips are recorded after the upload and so are made from its data.
  if (const char* fault = texture ? Upload(*backend, **texture, transfer) : "it is not a live texture") {
    Refuse("UpdateTexture of %#x: %s", handle.value, fault);
  } else if (transfer.generateMips) {
    UploadMips(*backend, **texture);
  }
}

void vGraphicsCore::NameTexture(handletd<vTexture> handle, const char* name) {
  const LockedBackend backend;
  if (!backend || !name) return;
  // A dead handle is passed over without a log line.
  if (const auto* texture = backend->textures.FindLive(handle)) (*texture)->SetName(name);
}

void vGraphicsCore::DeleteTexture(vxResourceBatch*, handletd<vTexture> texture) {
  DeleteObject(&Backend::textures, texture);
}

void vGraphicsCore::CreateImage(vxResourceBatch*, const vImage::Desc& desc, handletd<vImage>* out) {
  CreateObject(out, [&](Backend& backend) -> handletd<vImage> {
    const auto* texture = backend.textures.FindLive(desc.texture);
    if (const char* fault = FindFault(desc, texture ? texture->get() : nullptr)) {
      Refuse("CreateImage of %#x: %s", desc.texture.value, fault);
      return {};
    }
    // The record takes a share in the texture, so the image stays usable after the texture's
    // handle is deleted. No Vulkan view is made yet: ImageRecord::GetView asks for one when the
    // view type is known.
    if (desc.layer != vImage::Desc::kAllLayers) return backend.images.Add({*texture, desc.mipLevel, desc.layer, 1});
    return backend.images.Add({*texture, desc.mipLevel, 0, (*texture)->GetSliceCount()});
  });
}

void vGraphicsCore::DeleteImage(vxResourceBatch*, handletd<vImage> image) { DeleteObject(&Backend::images, image); }
