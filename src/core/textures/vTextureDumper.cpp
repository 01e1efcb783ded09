/*
 * Writes a texture's transfer data to a PNG file named after its handle, and skips formats that
 * have no matching pixel layout with a warning.
 */
#include "core/vTextureDumper.h"

#include <optional>
#include <string>

#include "core/vTextureFormatNames.h"
#include "host/ZEKPixelImage.h"
#include "kernel/vLog.h"

namespace vDebug {
namespace {

std::optional<ZEKPixelImageFormat> ToPixelFormat(vTextureFormat::Type format) {
  switch (format) {
    case vTextureFormat::A8_UNORM:
    case vTextureFormat::R8_UNORM: return ZEKPixelImageFormat::Luminance;
    case vTextureFormat::R8G8B8_UNORM: return ZEKPixelImageFormat::RGB;
    case vTextureFormat::R8G8B8A8_UNORM:
    // Texels of these formats take four bytes, so they go out as RGBA without conversion: the
    // bytes of one float become the four channels.
    case vTextureFormat::R32_FLOAT:
    case vTextureFormat::R32_INT:
    case vTextureFormat::R32_UINT:
    case vTextureFormat::D32_FLOAT:
    case vTextureFormat::D24_UNORM_S8_UINT: return ZEKPixelImageFormat::RGBA;
    case vTextureFormat::DXT1: return ZEKPixelImageFormat::DXT1;
    default: return std::nullopt;
  }
}

}  // namespace

void TextureDumper::operator()(
    const std::tuple<vTexture::ResourceDesc, vTexture::TransferDesc, handletd<vTexture>>& texture) const {
  const auto& [desc, transfer, handle] = texture;
  const std::optional<ZEKPixelImageFormat> format = ToPixelFormat(desc.format);
  if (!format) {
    ZUN::LogDefault(ZUN::kLogWarning, "The format %s is not supported for the dump. Texture will be skiped",
                    TextureFormatName(desc.format));
    return;
  }

  const std::span pixels(static_cast<const uint8_t*>(transfer.data.get()), transfer.data.size());
  // The prefix is joined as it is, so a folder needs its own slash: "out/" and handle 42 give
  // "out/42.png". A null prefix adds nothing.
  const std::string path = (m_prefix ? m_prefix : "") + std::to_string(handle.value) + ".png";
  ZEKPixelImage(desc.width, desc.height, *format, pixels).WriteToFile("PNG", path);
}

}  // namespace vDebug
