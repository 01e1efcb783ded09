/*
 * Builds textures, either over storage of their own or as views that share another texture's
 * storage, and hands out Vulkan views of them. A texture is a format and a subresource range over
 * an ImageStorage; Create settles both, and the later calls rely on that. Callers count levels and
 * slices from the texture's start, and GetLayers shifts them to the image's numbering. The view
 * getters check usage, format and shape, then go through GetView, which keeps what it makes for
 * reuse.
 */
#include "graphics/vulkan/resources/Texture.h"

#include <algorithm>

#include "graphics/vTextureUtils.h"
#include "graphics/vulkan/Backend.h"

namespace gfx {
namespace {

using Usage = vk::ImageUsageFlagBits;
using ViewType = vk::ImageViewType;

constexpr uint32_t kCubeFaces = 6;

/// The description's mapping, applied to what the format's own mapping gives.
vk::ComponentMapping Compose(const vk::ComponentMapping& stored, const std::array<vTexture::Component, 4>& mapping) {
  // The order matters: a vTexture::Component's number is the index here, so 0 to 3 pick a stored
  // channel, 4 is zero and 5 is one. Larger numbers are cut to 5 and read as one.
  const std::array sources = {
      stored.r, stored.g, stored.b, stored.a, vk::ComponentSwizzle::eZero, vk::ComponentSwizzle::eOne};
  const auto pick = [&](size_t i) { return sources[std::min(static_cast<size_t>(mapping[i]), sources.size() - 1)]; };
  return {pick(0), pick(1), pick(2), pick(3)};
}

// Equal Vulkan formats pass at once, depth formats included. Otherwise both must be colour formats
// with elements of one size, or compressed formats of one pair.
bool CanBeViewedAs(const TextureFormat& stored, const TextureFormat& view) {
  if (view.format == stored.format) return true;
  if (view.format == vk::Format::eUndefined || !stored.IsColor() || !view.IsColor()) return false;
  if (vTextureUtils::IsCompressed(stored.type) || vTextureUtils::IsCompressed(view.type)) {
    // The compressed formats come in pairs that differ only in how they are decoded.
    const auto family = [](vTextureFormat::Type type) {
      // DXT1 and the type after it give 0, the next two give 1, and so on. A type numbered below
      // DXT1 wraps round to a huge value rather than a negative one.
      return (static_cast<uint32_t>(type) - static_cast<uint32_t>(vTextureFormat::DXT1)) / 2;
    };
    return family(stored.type) == family(view.type);
  }
  return stored.elementSize == view.elementSize;
}

}  // namespace

std::shared_ptr<Texture> Texture::Create(Backend& backend, const vTexture::ResourceDesc& desc) {
  auto texture = std::make_shared<Texture>();
  // Set before SetUpView runs, which needs the device to choose a format.
  texture->m_device = &backend.device;
  if (desc.isView) {
    const auto* viewed = backend.textures.FindLive(desc.viewedTexture);
    if (!viewed) Refuse("no view of %#x: it is not a live texture", desc.viewedTexture.value);
    if (!viewed || !texture->SetUpView(**viewed, desc)) return nullptr;
  } else {
    texture->m_storage = ImageStorage::Create(backend, desc);
    if (!texture->m_storage) return nullptr;
    const ImageStorage& storage = *texture->m_storage;
    texture->m_format = storage.format;
    texture->m_range = {storage.format.aspects, 0, storage.info.mipLevels, 0, storage.info.arrayLayers};
  }
  // Needs the final format, whose own mapping is the inner one. A view starts from its own
  // description here and does not inherit the mapping of the texture it views.
  texture->m_components = Compose(texture->m_format.components, desc.componentMapping);
  // Asking for stencil from a format that has none is not an error: the texture is then sampled by
  // its main aspect.
  texture->m_samplesStencil = desc.depthStencilMode == vTexture::DepthStencilMode::Stencil &&
                              (texture->m_format.aspects & vk::ImageAspectFlagBits::eStencil);
  return texture;
}

bool Texture::SetUpView(const Texture& viewed, const vTexture::ResourceDesc& desc) {
  // Shared ownership: the image outlives the viewed texture for as long as this view exists.
  m_storage = viewed.m_storage;
  // True when the image holds larger elements than the host's data, as when 3 bytes are kept in 4.
  // The view's format has to be chosen with that in mind, because CanBeViewedAs compares the
  // stored sizes.
  const bool isWidened = m_storage->format.elementSize > GetHostElementSize(m_storage->format.type);
  m_format = desc.format == vTextureFormat::Undefined ? viewed.m_format
                                                      : ChooseTextureFormat(*m_device, desc.format, isWidened);
  // Compared with the storage's format, not the viewed texture's, which may itself be a view in
  // another format.
  if (!CanBeViewedAs(m_storage->format, m_format)) {
    Refuse("no view in format %u of a texture in format %u", static_cast<uint32_t>(desc.format),
           static_cast<uint32_t>(m_storage->format.type));
    return false;
  }
  // Must come before the range is built: the subtractions there would wrap round if the start lay
  // past the end.
  if (desc.firstMip >= viewed.GetMipCount() || desc.firstSlice >= viewed.GetSliceCount()) {
    Refuse("no view from level %u, slice %u: the texture ends before", desc.firstMip, desc.firstSlice);
    return false;
  }
  // Bases add up, so a view of a view still counts in the image's numbering, and counts are cut to
  // what is left. If the viewed texture has 5 levels from level 2, firstMip 1 with 10 levels gives
  // base 3 and min(10, 4) = 4 levels.
  m_range = {m_format.aspects, viewed.m_range.baseMipLevel + desc.firstMip,
             std::min(vTextureUtils::GetMipCount(desc), viewed.GetMipCount() - desc.firstMip),
             viewed.m_range.baseArrayLayer + desc.firstSlice,
             std::min(vTextureUtils::GetSliceCount(desc), viewed.GetSliceCount() - desc.firstSlice)};
  return true;
}

// Checks no bounds. The mask holds all aspects of the format, so a caller that may name just one
// has to narrow it.
vk::ImageSubresourceLayers Texture::GetLayers(uint32_t mip, uint32_t firstSlice, uint32_t sliceCount) const {
  return {m_range.aspectMask, m_range.baseMipLevel + mip, m_range.baseArrayLayer + firstSlice, sliceCount};
}

bool Texture::IsFilterable() const {
  return GetSampledKind() == NumericKind::Float &&
         m_format.Supports(vk::FormatFeatureFlagBits::eSampledImageFilterLinear);
}

// Cuts the layer count to what the view type can show and tells whether the image allows that
// type. The range may have been changed even when the answer is false.
bool Texture::FitRange(ViewType type, vk::ImageSubresourceRange& range) const {
  const vk::ImageCreateInfo& info = m_storage->info;
  switch (type) {
    case ViewType::e1D: range.layerCount = 1; return info.imageType == vk::ImageType::e1D;
    case ViewType::e1DArray: return info.imageType == vk::ImageType::e1D;
    case ViewType::e2D: range.layerCount = 1; return info.imageType == vk::ImageType::e2D;
    case ViewType::e2DArray: return info.imageType == vk::ImageType::e2D;
    case ViewType::e3D: return info.imageType == vk::ImageType::e3D;
    case ViewType::eCube: range.layerCount = std::min(range.layerCount, kCubeFaces); break;
    case ViewType::eCubeArray:
      if (!m_device->GetFeatures().core.imageCubeArray) return false;
      break;
  }
  // Both cube types end here and keep whole cubes only: for an array, 20 layers become 18. With 5
  // layers nothing remains, and the view is refused.
  range.layerCount -= range.layerCount % kCubeFaces;
  return range.layerCount != 0 && (info.flags & vk::ImageCreateFlagBits::eCubeCompatible);
}

vk::ImageView Texture::GetSampledView(ViewType type) {
  vk::ImageSubresourceRange range = m_range;
  // A shader samples one aspect at a time, so a combined depth and stencil format has to settle
  // for one.
  range.aspectMask = m_samplesStencil ? vk::ImageAspectFlagBits::eStencil : m_format.GetMainAspect();
  return FitRange(type, range) ? GetView(Usage::eSampled, type, range, m_format.format, m_components) : nullptr;
}

vk::ImageView Texture::GetStorageView(ViewType type, uint32_t mip, uint32_t firstSlice, uint32_t sliceCount) {
  if (!AllowsStorage()) return {};
  const vk::ImageSubresourceLayers layers = GetLayers(mip, firstSlice, sliceCount);
  vk::ImageSubresourceRange range(layers.aspectMask, layers.mipLevel, 1, layers.baseArrayLayer, sliceCount);
  // The component mapping stays the identity, which Vulkan demands of storage views; only sampled
  // views carry the texture's mapping.
  return FitRange(type, range) ? GetView(Usage::eStorage, type, range, GetStorageFormat(), {}) : nullptr;
}

bool Texture::AllowsStorage() const {
  // The image must have been created for storage. The format's own support is not asked for when
  // it has a twin, since the view is then made in the twin's format.
  return (m_storage->info.usage & Usage::eStorage) &&
         (m_format.HasStorageTwin() || m_format.Supports(vk::FormatFeatureFlagBits::eStorageImage));
}

vk::ImageView Texture::GetAttachmentView(uint32_t mip, uint32_t firstSlice, uint32_t sliceCount) {
  using Feature = vk::FormatFeatureFlagBits;
  const Usage usage = m_format.IsColor() ? Usage::eColorAttachment : Usage::eDepthStencilAttachment;
  const Feature feature = m_format.IsColor() ? Feature::eColorAttachment : Feature::eDepthStencilAttachment;
  const vk::ImageCreateInfo& info = m_storage->info;
  if (!(info.usage & usage) || !m_format.Supports(feature) || (Is3D() && !m_format.IsColor())) return {};

  const vk::ImageSubresourceLayers layers = GetLayers(mip, firstSlice, sliceCount);
  // An array type even for one slice. On a 3D image the layers of such a view are slices along the
  // depth.
  return GetView(usage, info.imageType == vk::ImageType::e1D ? ViewType::e1DArray : ViewType::e2DArray,
                 {layers.aspectMask, layers.mipLevel, 1, layers.baseArrayLayer, sliceCount}, m_format.format, {});
}

vk::ImageView Texture::GetView(vk::ImageUsageFlags usage, ViewType type, const vk::ImageSubresourceRange& range,
                               vk::Format format, const vk::ComponentMapping& components) {
  // Format and components are left out of the comparison because for one texture they follow from
  // the usage. The handles returned belong to m_views and die with the texture.
  for (const View& view : m_views) {
    if (view.usage == usage && view.type == type && view.range == range) return *view.view;
  }
  // Limits the view to the one usage. Without it the view would take on all usages of the image,
  // some of which its format may not support.
  const vk::ImageViewUsageCreateInfo usageInfo(usage);
  auto view = Checked((*m_device)->createImageViewUnique({{}, GetImage(), type, format, components, range, &usageInfo}),
                      "view a texture");
  // A failure is not remembered, so the next call tries again.
  if (!view) return {};
  return *m_views.emplace_back(View{usage, type, range, std::move(view)}).view;
}

Texture* FindTexture(Backend& backend, handletd<vTexture> handle) {
  if (const auto* texture = backend.textures.Find(handle)) return texture->get();
  if (handle) Refuse("a command was dropped: %#x is not a live texture", handle.value);
  return nullptr;
}

}  // namespace gfx
