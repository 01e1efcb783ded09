#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/vAttribFormat.h"
#include "graphics/vTextureFormat.h"
#include "graphics/vulkan/Vulkan.h"

namespace gfx {

class Device;

/// What shaders read from a format. Normalised and depth formats count as floats.
enum class NumericKind : uint8_t { Float, Int, UInt, Double };

/// How a device stores a texture format.
struct TextureFormat {
  vTextureFormat::Type type = vTextureFormat::Undefined;
  vk::Format format = vk::Format::eUndefined;  ///< Undefined when the device cannot hold it.
  vk::ImageAspectFlags aspects;
  NumericKind kind = NumericKind::Float;
  uint32_t elementSize = 0;  ///< Of a texel or block in a copy; of the depth alone, where there is depth.
  vk::ComponentMapping components;
  vk::FormatFeatureFlags features;

  bool IsColor() const { return static_cast<bool>(aspects & vk::ImageAspectFlagBits::eColor); }
  /// The aspect that copies to and from buffers move.
  vk::ImageAspectFlagBits GetMainAspect() const {
    return IsColor() ? vk::ImageAspectFlagBits::eColor : vk::ImageAspectFlagBits::eDepth;
  }
  /// Whether shaders, which cannot store to sRGB, can store to it through a linear view.
  bool HasStorageTwin() const { return format == vk::Format::eR8G8B8A8Srgb; }
  bool Supports(vk::FormatFeatureFlags wanted) const { return (features & wanted) == wanted; }
};

/// Some devices decode sRGB only from four channels. There, narrower sRGB formats are widened, and with
/// `allowSRGBViews` their linear twins too.
TextureFormat ChooseTextureFormat(const Device& device, vTextureFormat::Type type, bool allowSRGBViews);
/// Of a texel or block in `vTexture::TransferDesc`; 0 for an unknown format.
uint32_t GetHostElementSize(vTextureFormat::Type type);

/// Converts `count` texels or blocks from the layout of `vTexture::TransferDesc` to the device's.
void ConvertForUpload(const TextureFormat& format, const std::byte* source, std::byte* destination, size_t count);
/// Converts `count` texels from the device's layout to that of `GetReadBackElementSize`.
void ConvertForReadBack(const TextureFormat& format, const std::byte* source, std::byte* destination, size_t count);
uint32_t GetReadBackElementSize(vTextureFormat::Type type);

/// The vertex format through which a shader input of the given kind reads an attribute; undefined when there is none.
/// Integer inputs take the signedness that they declare, and float inputs read 8- and 16-bit integers as their values.
vk::Format ToVertexFormat(vAttribFormat::Type format, NumericKind input);

}  // namespace gfx
