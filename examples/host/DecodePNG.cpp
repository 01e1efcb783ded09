#include <png.h>

#include <memory>
#include <vector>

#include "host/TextureFile.h"

namespace example {

std::optional<TextureFile> DecodePNG(std::span<const uint8_t> file, std::string* fault) {
  png_image image{.version = PNG_IMAGE_VERSION};
  const std::unique_ptr<png_image, decltype(&png_image_free)> guard(&image, png_image_free);
  // libpng names what it found wrong.
  const auto damaged = [&] {
    if (fault) *fault = std::string("the PNG is damaged: ") + image.message;
    return std::nullopt;
  };
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return damaged();
  if (uint64_t{image.width} * image.height > TextureFile::kMaxPNGTexels || image.width > TextureFile::kMaxExtent ||
      image.height > TextureFile::kMaxExtent) {
    if (fault) {
      *fault = "the PNG is " + std::to_string(image.width) + " by " + std::to_string(image.height) +
               " texels, more than the " + std::to_string(TextureFile::kMaxPNGTexels) +
               " that a PNG texture may have (8192 by 4096); a larger texture is read as DDS";
    }
    return std::nullopt;
  }

  // Deflate packs at most about a thousand bytes into one, and a byte holds at most eight pixels. A header that claims
  // more than that must not get its memory.
  constexpr uint64_t kMaxPixelsPerFileByte = uint64_t{1032} * 8;
  if (uint64_t{image.width} * image.height > file.size() * kMaxPixelsPerFileByte) {
    if (fault) {
      *fault = "the PNG is damaged: its header gives " + std::to_string(image.width) + " by " +
               std::to_string(image.height) + " texels, more than its " + std::to_string(file.size()) +
               " bytes can hold";
    }
    return std::nullopt;
  }

  image.format = PNG_FORMAT_RGBA;
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;  // or libpng takes 16-bit values for linear ones, and encodes them
  std::vector<uint8_t> texels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, texels.data(), 0, nullptr)) return damaged();

  return TextureFile{.desc = {.width = image.width,
                              .height = image.height,
                              .format = vTextureFormat::R8G8B8A8_UNORM,
                              .mipmapped = true},
                     .transfer = {.data = vDataBlob(std::move(texels)), .generateMips = true}};
}

}  // namespace example
