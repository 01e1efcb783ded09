#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "graphics/vTexture.h"

namespace example::dds {

constexpr uint32_t FourCC(std::string_view code) {
  return static_cast<uint32_t>(code[0] | code[1] << 8 | code[2] << 16 | code[3] << 24);
}

/// How the classic header describes texels.
struct PixelFormat {
  enum Flags : uint32_t { kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCC = 0x4, kRGB = 0x40, kLuminance = 0x20000 };

  uint32_t size;
  uint32_t flags;
  uint32_t fourCC;
  uint32_t bitCount;
  std::array<uint32_t, 4> masks;  // red, green, blue, alpha
};

/// How a file's texels become a texture's.
struct Format {
  using enum vTexture::Component;

  vTextureFormat::Type format;
  std::array<vTexture::Component, 4> components = {Red, Green, Blue, Alpha};
  /// Blue comes first in the file. Only the red-first formats have the sRGB twin that materials need.
  bool swapRedAndBlue = false;
};

std::optional<Format> FindFormat(const PixelFormat& pixelFormat);
/// For the format number of the extended header.
std::optional<Format> FindFormat(uint32_t extendedFormat);

}  // namespace example::dds
