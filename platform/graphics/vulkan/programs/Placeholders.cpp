#include "graphics/vulkan/programs/Placeholders.h"

#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/programs/VulkanEnums.h"

namespace gfx {
namespace {

constexpr vk::DeviceSize kBufferSize = vk::DeviceSize{64} * 1024;
/// Every device has this count, for every format that can be multisampled at all.
constexpr uint8_t kSampleCount = 4;

vTexture::Type TypeOf(TextureShape::Dimension dimension) {
  switch (dimension) {
    case TextureShape::Dimension::Line: return vTexture::Type::Texture1D;
    case TextureShape::Dimension::Volume: return vTexture::Type::Texture3D;
    case TextureShape::Dimension::Cube: return vTexture::Type::TextureCube;
    case TextureShape::Dimension::Plane: break;
  }
  return vTexture::Type::Texture2D;
}

/// Integer images get a single 32-bit component, which atomic operations need.
vTextureFormat::Type FormatOf(const TextureShape& shape) {
  if (shape.shadow) return vTextureFormat::D16_UNORM;
  return shape.numeric == NumericType::Float ? vTextureFormat::R8G8B8A8_UNORM : vTextureFormat::R32_UINT;
}

}  // namespace

vk::ImageView Placeholders::GetView(const TextureShape& shape, bool storage, bool writable) {
  auto& [texture, view] = m_pictures[{shape, storage, writable}];
  if (view) return *view;
  const auto make = [&](vTextureFormat::Type format) {
    return Texture::Create(m_backend, {.width = 1,
                                       .height = 1,
                                       .type = TypeOf(shape.dimension),
                                       .format = format,
                                       .sampleCount = shape.multisampled ? kSampleCount : uint8_t{1},
                                       .storage = storage});
  };
  // An image of a declared format gets one of that format where the engine has it and the device stores it.
  if (const vTextureFormat::Type declared = ToStorageFormat(shape.storageFormat).texture;
      storage && declared != vTextureFormat::Undefined) {
    texture = make(declared);
  }
  if (!texture || (storage && !texture->AllowsStorage())) texture = make(FormatOf(shape));
  if (!texture) return nullptr;

  // The view is made here, as a signed one of an unsigned texture where the shape needs one.
  const TextureFormat& format = texture->GetFormat();
  const bool isSigned = shape.numeric == NumericType::Int && format.kind != NumericKind::Int;
  const vk::ImageViewCreateInfo info({}, texture->GetImage(), ToViewType(shape),
                                     isSigned ? vk::Format::eR32Sint : format.format, {},
                                     {format.GetMainAspect(), 0, 1, 0, texture->GetSliceCount()});
  view = Checked(m_backend.device->createImageViewUnique(info), "create an image view");
  return *view;
}

const BufferRecord* Placeholders::GetBuffer(bool writable) {
  BufferRecord& buffer = m_buffers[writable];
  if (!buffer.storage) {
    buffer.storage = Buffer::Create(m_backend, kBufferSize, MemoryUsage::Upload);
    if (!buffer.storage) return nullptr;
    std::fill_n(buffer.storage->GetMapped(), kBufferSize, std::byte{});
  }
  return &buffer;
}

}  // namespace gfx
