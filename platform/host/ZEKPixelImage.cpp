/*
 * Saves pixels as PNG. WriteToFile checks that the span holds enough data, decodes DXT1 to RGBA
 * where needed, and passes the result to WritePNG. That encodes in memory first, so an encoding
 * error touches no file, and then leaves the writing to ZEKWriteFile.
 */
#include "host/ZEKPixelImage.h"

#include <png.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "host/ZEKFile.h"

namespace {

using Texel = std::array<uint8_t, 4>;

// Eight bytes without padding, copied straight from the data; one block covers 4 by 4 texels.
struct DXT1Block {
  static constexpr uint32_t kSide = 4;

  uint16_t endpoints[2];  // red in the top 5 bits, green in 6, blue in 5
  uint32_t selectors;     // two bits a texel, row by row
};

// Rounds up, so 5 texels need 2 blocks. Adding 3 before dividing could overflow for widths near
// the 32-bit limit.
uint32_t BlocksFor(uint32_t texels) { return texels / DXT1Block::kSide + (texels % DXT1Block::kSide != 0); }

Texel Expand565(uint16_t color) {
  // Scales to 0..255, rounding to nearest: 16 of 31 gives (4080 + 15) / 31 = 132.
  const auto widen = [](unsigned value, unsigned max) { return static_cast<uint8_t>((value * 255 + max / 2) / max); };
  return {widen(color >> 11, 31), widen(color >> 5 & 63, 63), widen(color & 31, 31), 255};
}

Texel Mix(const Texel& a, unsigned weightA, const Texel& b, unsigned weightB) {
  Texel mixed;
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = (a[i] * weightA + b[i] * weightB) / (weightA + weightB);
  return mixed;
}

std::array<Texel, 4> GetPalette(const DXT1Block& block) {
  const Texel a = Expand565(block.endpoints[0]), b = Expand565(block.endpoints[1]);
  // The order of the endpoints selects the mode: a larger first one gives two blends at thirds,
  // otherwise there is one midpoint and a transparent black.
  if (block.endpoints[0] > block.endpoints[1]) return {a, b, Mix(a, 2, b, 1), Mix(a, 1, b, 2)};
  return {a, b, Mix(a, 1, b, 1), Texel{}};
}

std::vector<Texel> DecodeDXT1(const uint8_t* blocks, uint32_t width, uint32_t height) {
  constexpr uint32_t kSide = DXT1Block::kSide;
  std::vector<Texel> texels;
  texels.reserve(size_t{width} * height);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      DXT1Block block;
      std::memcpy(&block, blocks + (y / kSide * BlocksFor(width) + x / kSide) * sizeof block, sizeof block);
      // The shift binds tighter than the mask. Column 1 of row 2 is texel 9, whose selector sits
      // in bits 18 and 19.
      texels.push_back(GetPalette(block)[block.selectors >> 2 * (y % kSide * kSide + x % kSide) & 3]);
    }
  }
  return texels;
}

png_uint_32 GetPNGFormat(ZEKPixelImageFormat format) {
  switch (format) {
    case ZEKPixelImageFormat::Luminance: return PNG_FORMAT_GRAY;
    case ZEKPixelImageFormat::RGB: return PNG_FORMAT_RGB;
    // Also serves DXT1, which is decoded to RGBA before it is written.
    default: return PNG_FORMAT_RGBA;
  }
}

vStatus WritePNG(std::string_view path, png_image image, const void* pixels) {
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  std::string encoded(size, '\0');
  // Turns `size` from the upper bound into the real length.
  if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels, 0, nullptr)) return kStatusFail;
  return ZEKWriteFile(path, std::string_view(encoded).substr(0, size));
}

}  // namespace

vStatus ZEKPixelImage::WriteToFile(std::string_view fileFormat, std::string_view path) const {
  if (fileFormat != "PNG" || m_width == 0 || m_height == 0) return kStatusFail;
  const png_image image = {
      .version = PNG_IMAGE_VERSION, .width = m_width, .height = m_height, .format = GetPNGFormat(m_format)};

  if (m_format == ZEKPixelImageFormat::DXT1) {
    // Partial blocks at the edges are stored whole: 5 by 5 texels need 2 * 2 blocks, or 32 bytes.
    // The product is taken in 64 bits so that it cannot wrap.
    if (m_pixels.size() / sizeof(DXT1Block) < uint64_t{BlocksFor(m_width)} * BlocksFor(m_height)) return kStatusFail;
    return WritePNG(path, image, DecodeDXT1(m_pixels.data(), m_width, m_height).data());
  }
  if (m_pixels.size() / PNG_IMAGE_PIXEL_SIZE(image.format) < uint64_t{m_width} * m_height) return kStatusFail;
  return WritePNG(path, image, m_pixels.data());
}
