/*
 * Creates the Vulkan image behind a texture: it picks a format, describes the image, fits that
 * description to the device, binds memory, and records the move to the common layout and a first
 * clear. The order matters, as FitToDevice may still take away storage use and settles the sample
 * count, so the description is final only after it. Sparse images leave Create with neither memory
 * nor cleared contents.
 */
#include "graphics/vulkan/resources/ImageStorage.h"

#include <algorithm>
#include <bit>

#include "graphics/vTextureUtils.h"
#include "graphics/vulkan/Backend.h"
#include "kernel/vFormat.h"

namespace gfx {
namespace {

using Feature = vk::FormatFeatureFlagBits;
using Flag = vk::ImageCreateFlagBits;
using Usage = vk::ImageUsageFlagBits;

vk::ImageUsageFlags ChooseUsage(const Device& device, const vTexture::ResourceDesc& desc, const TextureFormat& format) {
  vk::ImageUsageFlags usage = Usage::eSampled | Usage::eTransferSrc | Usage::eTransferDst;
  if (format.Supports(Feature::eColorAttachment)) usage |= Usage::eColorAttachment;
  if (format.Supports(Feature::eDepthStencilAttachment)) usage |= Usage::eDepthStencilAttachment;

  // Storage can cost a render target its compression, so those get it only when they ask.
  const bool wantsStorage = desc.storage || !(desc.usage & vTexture::ColorAttachment);
  // Storing to multisampled images is an optional device feature.
  const bool samplesAllowIt = desc.sampleCount <= 1 || device.GetFeatures().core.shaderStorageImageMultisample;
  // An sRGB format that cannot be stored to still qualifies if a linear view can do it; Describe
  // then adds the flag that this needs.
  const bool formatAllowsIt = format.IsColor() && (format.Supports(Feature::eStorageImage) || format.HasStorageTwin());
  if (wantsStorage && samplesAllowIt && formatAllowsIt) usage |= Usage::eStorage;
  return usage;
}

vk::ImageCreateInfo Describe(const Device& device, const vTexture::ResourceDesc& desc, const TextureFormat& format) {
  constexpr uint32_t kCubeFaces = 6;
  // Starts as a 2D image with one array layer for each slice; the branches below adjust it for the
  // other types.
  vk::ImageCreateInfo info({}, vk::ImageType::e2D, format.format, {desc.width, desc.height, 1},
                           vTextureUtils::GetMipCount(desc), vTextureUtils::GetSliceCount(desc));
  info.usage = ChooseUsage(device, desc, format);
  // Lets views read the image in another format of the same texel size, such as the linear twin of
  // an sRGB one.
  if (format.IsColor()) info.flags |= Flag::eMutableFormat;
  // Here only the view's format supports storage, not the image's own, and Vulkan accepts such a
  // usage only with this flag.
  if ((info.usage & Usage::eStorage) && !format.Supports(Feature::eStorageImage)) info.flags |= Flag::eExtendedUsage;
  if (desc.sparse) info.flags |= Flag::eSparseBinding | Flag::eSparseResidency;

  if (desc.type == vTexture::Type::Texture1D) {
    info.imageType = vk::ImageType::e1D;
    info.extent.height = 1;
  } else if (desc.type == vTexture::Type::Texture3D) {
    info.imageType = vk::ImageType::e3D;
    info.extent.depth = std::max(desc.depth, 1u);
    // Allows 2D views of single depth slices, which rendering into a volume needs.
    if (info.usage & Usage::eColorAttachment) info.flags |= Flag::e2DArrayCompatible;
  } else if (desc.width == desc.height && info.arrayLayers >= kCubeFaces && desc.sampleCount <= 1) {
    // Set for any square single-sampled image with at least six layers, not just for cube
    // textures, so that cube views of plain arrays are possible too.
    info.flags |= Flag::eCubeCompatible;
  }
  return info;
}

/// The least count that is enough, or else the greatest.
vk::SampleCountFlagBits ChooseSamples(uint32_t wanted, vk::SampleCountFlags supported) {
  // One sample is taken as supported in any case, so the result is never 0.
  const auto counts = static_cast<uint32_t>(supported) | 1;
  // No device offers more than 64, and a power of two above 2^31 does not fit.
  constexpr auto kMost = static_cast<uint32_t>(vk::SampleCountFlagBits::e64);
  // Clears the counts below the wanted one rounded up to a power of two. With 1, 2, 4 and 8
  // supported (0b1111), wanting 3 rounds to 4 and leaves 0b1100, whose lowest bit is 4. Wanting 16
  // leaves nothing, so the greatest, 8, is used. Wanting 0 counts as 1.
  const uint32_t enough = counts & ~(std::bit_ceil(std::clamp(wanted, 1u, kMost)) - 1);
  return static_cast<vk::SampleCountFlagBits>(enough ? 1u << std::countr_zero(enough) : std::bit_floor(counts));
}

/// Null when the device can make the image, whose sample count this settles.
const char* FitToDevice(const Device& device, const vTexture::ResourceDesc& desc, vk::ImageCreateInfo& info) {
  if (desc.type > vTexture::Type::Texture3D) return "its type is unknown";
  if (desc.width == 0 || desc.height == 0) return "it is empty";
  if (desc.type == vTexture::Type::TextureCube && desc.width != desc.height) return "its faces are not square";
  // ChooseTextureFormat returns an empty format in this case. It has to be caught before the query
  // below, which needs a real one.
  if (info.format == vk::Format::eUndefined) return "the device cannot hold its format";
  if (desc.sparse &&
      (!device.GetFeatures().sparseTextures || info.imageType != vk::ImageType::e2D || desc.sampleCount > 1)) {
    return "it cannot be sparse";
  }

  // Reads `info` anew on each call, so the second query sees the reduced usage and flags.
  const auto query = [&] {
    return device.GetPhysical().getImageFormatProperties(info.format, info.imageType, info.tiling, info.usage,
                                                         info.flags);
  };
  auto support = query();
  // ChooseUsage adds storage unasked where the format allows it, but this combination of type and
  // flags may still rule it out. Then the image does without, unless the caller demanded storage.
  if (support.result != vk::Result::eSuccess && !desc.storage) {
    info.usage &= ~Usage::eStorage;
    info.flags &= ~Flag::eExtendedUsage;
    support = query();
  }
  if (support.result != vk::Result::eSuccess) return "the device cannot make this kind of texture in this format";

  const vk::ImageFormatProperties& limits = support.value;
  // The limits hold for the usage and flags just queried, so they are compared only once those are
  // settled.
  if (info.extent.width > limits.maxExtent.width || info.extent.height > limits.maxExtent.height ||
      info.extent.depth > limits.maxExtent.depth || info.arrayLayers > limits.maxArrayLayers ||
      info.mipLevels > limits.maxMipLevels) {
    return "it is too large for the device";
  }
  // Other types keep the default of one sample.
  if (desc.type == vTexture::Type::Texture2D) info.samples = ChooseSamples(desc.sampleCount, limits.sampleCounts);
  return nullptr;
}

bool BindMemory(Backend& backend, ImageStorage& storage) {
  // The allocation joins the storage before it is bound, so the storage owns it even if binding
  // fails. As `memory` is declared before `image`, the image is destroyed first and its memory
  // after it.
  const Allocation& memory = storage.memory.emplace_back(
      backend.memory.AllocateForImage(backend.device->getImageMemoryRequirements(*storage.image)));
  return memory && Check(backend.device->bindImageMemory(*storage.image, memory.GetMemory(), memory.GetOffset()),
                         "bind a texture's memory");
}

}  // namespace

std::shared_ptr<ImageStorage> ImageStorage::Create(Backend& backend, const vTexture::ResourceDesc& desc) {
  auto storage = std::make_shared<ImageStorage>();
  const bool isOnlySampled = !(desc.usage & vTexture::ColorAttachment) && !desc.storage && desc.sampleCount <= 1;
  // Linear one- and two-channel formats may be widened for sRGB views only if the texture is
  // neither rendered to, stored to nor multisampled.
  storage->format = ChooseTextureFormat(backend.device, desc.format, isOnlySampled);
  storage->info = Describe(backend.device, desc, storage->format);
  if (const char* fault = FitToDevice(backend.device, desc, storage->info)) {
    const vk::ImageCreateInfo& info = storage->info;
    const uint32_t slices = info.arrayLayers * info.extent.depth;
    Refuse("no texture of %u by %u%s in format %u: %s", desc.width, desc.height,
           slices > 1 ? ZUN::Format(" by %u slices", slices).c_str() : "", static_cast<uint32_t>(desc.format), fault);
    return nullptr;
  }
  storage->image = Checked(backend.device->createImageUnique(storage->info), "create a texture");
  if (!storage->image || (!desc.sparse && !BindMemory(backend, *storage))) return nullptr;

  // The layout change and the clear are only recorded here; without a command buffer the image
  // would stay in an undefined layout, so creation fails.
  const vk::CommandBuffer commands = backend.uploader.Touch({&storage->uploadStamp});
  if (!commands) return nullptr;
  using Stage = vk::PipelineStageFlagBits2;
  using Access = vk::AccessFlagBits2;
  // The old layout may be undefined because a new image has no contents to keep. The barrier
  // covers all levels and layers, and its wide scopes also make the clear recorded next wait for
  // it.
  const vk::ImageMemoryBarrier2 transition(
      Stage::eAllCommands, Access::eMemoryWrite, Stage::eAllCommands, Access::eMemoryRead | Access::eMemoryWrite,
      vk::ImageLayout::eUndefined, kImageLayout, VK_QUEUE_FAMILY_IGNORED, VK_QUEUE_FAMILY_IGNORED, *storage->image,
      {storage->format.aspects, 0, storage->info.mipLevels, 0, storage->info.arrayLayers});
  commands.pipelineBarrier2({{}, {}, {}, transition});
  // A sparse image has no memory yet that could be cleared.
  if (!desc.sparse) RecordInitialClear(commands, *storage, 0, storage->info.mipLevels);
  return storage;
}

vk::Extent3D ImageStorage::GetExtent(uint32_t mip) const {
  // Halves and rounds down, but not below 1: a width of 5 gives 2 at level 1 and 1 at level 3. The
  // level must be below 32 for the shift to be defined.
  const auto atLevel = [mip](uint32_t size) { return std::max(size >> mip, 1u); };
  return {atLevel(info.extent.width), atLevel(info.extent.height), atLevel(info.extent.depth)};
}

void RecordInitialClear(vk::CommandBuffer commands, const ImageStorage& storage, uint32_t firstMip, uint32_t mipCount) {
  const vk::ImageSubresourceRange range(storage.format.aspects, firstMip, mipCount, 0, storage.info.arrayLayers);
  if (!storage.format.IsColor()) {
    // The range holds every aspect of the format, so stencil, where present, is cleared to 0 in
    // the same command.
    commands.clearDepthStencilImage(*storage.image, kImageLayout, vk::ClearDepthStencilValue(1, 0), range);
  } else if (!vTextureUtils::IsCompressed(storage.format.type)) {
    // Vulkan does not allow this command on compressed formats, hence the check. The all-zero
    // value means zero for float and integer formats alike.
    commands.clearColorImage(*storage.image, kImageLayout, vk::ClearColorValue(), range);
  }
}

}  // namespace gfx
