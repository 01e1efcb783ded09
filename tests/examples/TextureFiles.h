/*
 * Builds small DDS and PNG files in memory for the texture tests. A test fills in the fields of
 * DDS that matter to it and calls Encode, which puts the header before the given texels. Encode
 * does not check that the two agree, so tests can also make files whose header lies.
 */
#pragma once

#include <png.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace test {

/// The header of a DDS file, of 32-bit texels unless it names a format.
struct DDS {
  // kCube joins the cube flag with the bits of the six faces, so clearing one of them describes a
  // cube that lacks a face.
  static constexpr uint32_t kCube = 0xFE00, kVolume = 0x200000;
  static constexpr uint32_t k2D = 3, kCubeFlag = 4, kBC6H = 95, kBC7sRGB = 99;

  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t depth = 1;
  uint32_t mips = 1;
  // Four characters, or null for plain texels that `masks` describes. `extended` takes precedence
  // over it.
  const char* fourCC = nullptr;
  // Which bits of a texel hold red, green, blue and alpha; by default red is the first byte.
  std::array<uint32_t, 4> masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
  uint32_t caps2 = 0;
  std::optional<std::array<uint32_t, 5>> extended;  // format, dimension, flags, array size, alpha mode

  std::vector<uint8_t> Encode(const std::vector<uint8_t>& texels) const {
    // Packs four characters with the first in the lowest byte, so they stand in the file in
    // reading order.
    const auto word = [](const char* text) { return uint32_t(text[0] | text[1] << 8 | text[2] << 16 | text[3] << 24); };
    const uint32_t code = extended ? word("DX10") : fourCC ? word(fourCC) : 0;

    // The words up to the texels number 32, or 128 bytes with the leading mark; `extended` adds
    // five more, which makes 148 bytes.
    std::vector<uint32_t> words = {word("DDS "), 124, 0x21007, height, width, 0, depth, mips};
    words.resize(words.size() + 11);
    for (uint32_t value : {32u, code ? 0x4u : 0x41u, code, 32u}) words.push_back(value);
    for (uint32_t value : masks) words.push_back(value);
    for (uint32_t value : {0x1000u, caps2, 0u, 0u, 0u}) words.push_back(value);
    if (extended) words.insert(words.end(), extended->begin(), extended->end());

    std::vector<uint8_t> file(words.size() * sizeof(uint32_t));
    std::memcpy(file.data(), words.data(), file.size());
    file.insert(file.end(), texels.begin(), texels.end());
    return file;
  }
};

inline std::vector<uint8_t> EncodePNG(uint32_t width, uint32_t height, uint32_t format,
                                      const std::vector<uint8_t>& pixels) {
  png_image image{.version = PNG_IMAGE_VERSION, .width = width, .height = height, .format = format};
  // The size goes in as the room that there is and comes back as the bytes written, to which the
  // file is then cut.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  std::vector<uint8_t> file(size);
  png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr);
  file.resize(size);
  return file;
}

}  // namespace test
