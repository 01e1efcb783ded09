#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/vImage.h"
#include "graphics/vTexture.h"
#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/resources/ImageStorage.h"

namespace gfx {

/// A range of an image in some format: what a texture handle names. Its mip levels and slices count from the start of
/// that range. It makes its Vulkan views on demand; all are for `kImageLayout`.
class Texture {
 public:
  /// An ordinary texture, a sparse one or a view. Null, after a log line, on failure.
  static std::shared_ptr<Texture> Create(Backend& backend, const vTexture::ResourceDesc& desc);

  ImageStorage& GetStorage() const { return *m_storage; }
  vk::Image GetImage() const { return *m_storage->image; }
  const TextureFormat& GetFormat() const { return m_format; }
  vk::SampleCountFlagBits GetSamples() const { return m_storage->info.samples; }
  bool IsMultisampled() const { return GetSamples() != vk::SampleCountFlagBits::e1; }
  bool Is3D() const { return m_storage->info.imageType == vk::ImageType::e3D; }
  vk::Extent3D GetExtent(uint32_t mip = 0) const { return m_storage->GetExtent(m_range.baseMipLevel + mip); }
  uint32_t GetMipCount() const { return m_range.levelCount; }
  uint32_t GetSliceCount() const { return m_range.layerCount; }
  /// The slices that can be attached: of a 3D texture, those along its depth.
  uint32_t GetAttachableSliceCount(uint32_t mip) const { return Is3D() ? GetExtent(mip).depth : GetSliceCount(); }
  /// What messages call it: the name that the owner gave, or "a texture".
  std::string Describe() const { return m_name.empty() ? "a texture" : m_name; }
  void SetName(std::string name) { m_name = std::move(name); }

  /// Slices of one level, in the image's numbering.
  vk::ImageSubresourceLayers GetLayers(uint32_t mip, uint32_t firstSlice, uint32_t sliceCount) const;

  /// What a shader gets by sampling it.
  NumericKind GetSampledKind() const { return m_samplesStencil ? NumericKind::UInt : m_format.kind; }
  bool IsFilterable() const;
  bool AllowsStorage() const;
  /// Of the views that shaders read and write it through as an image.
  vk::Format GetStorageFormat() const {
    return m_format.HasStorageTwin() ? vk::Format::eR8G8B8A8Unorm : m_format.format;
  }
  /// Whether shadow samplers can compare against it.
  bool IsComparable() const { return !m_format.IsColor() && !m_samplesStencil; }

  /// These give null when the texture cannot be seen that way. A view that is no array shows the first slice.
  vk::ImageView GetSampledView(vk::ImageViewType type);
  vk::ImageView GetStorageView(vk::ImageViewType type, uint32_t mip, uint32_t firstSlice, uint32_t sliceCount);
  vk::ImageView GetAttachmentView(uint32_t mip, uint32_t firstSlice, uint32_t sliceCount);

 private:
  struct View {
    vk::ImageUsageFlags usage;
    vk::ImageViewType type;
    vk::ImageSubresourceRange range;
    vk::UniqueImageView view;
  };

  bool SetUpView(const Texture& viewed, const vTexture::ResourceDesc& desc);
  bool FitRange(vk::ImageViewType type, vk::ImageSubresourceRange& range) const;
  vk::ImageView GetView(vk::ImageUsageFlags usage, vk::ImageViewType type, const vk::ImageSubresourceRange& range,
                        vk::Format format, const vk::ComponentMapping& components);

  const Device* m_device = nullptr;
  std::shared_ptr<ImageStorage> m_storage;
  TextureFormat m_format;
  vk::ImageSubresourceRange m_range;
  vk::ComponentMapping m_components;
  bool m_samplesStencil = false;
  std::vector<View> m_views;
  std::string m_name;
};

/// For commands: null for handle 0, and after a log line for a dead one.
Texture* FindTexture(Backend& backend, handletd<vTexture> handle);

/// What an image handle names.
struct ImageRecord {
  std::shared_ptr<Texture> texture;
  uint32_t mip = 0;
  uint32_t firstSlice = 0;
  uint32_t sliceCount = 0;

  vk::ImageView GetView(vk::ImageViewType type) const {
    return texture->GetStorageView(type, mip, firstSlice, sliceCount);
  }
};

}  // namespace gfx
