#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "kernel/vExport.h"
#include "kernel/vStatus.h"

enum class ZEKPixelImageFormat { Luminance = 0, RGB = 2, RGBA = 3, DXT1 = 6 };

/// A view of tightly packed pixels, top row first, that can be saved. The pixels stay the caller's.
class VRENDER_API ZEKPixelImage {
 public:
  ZEKPixelImage(uint32_t width, uint32_t height, ZEKPixelImageFormat format, std::span<const uint8_t> pixels)
      : m_width(width), m_height(height), m_format(format), m_pixels(pixels) {}

  /// `fileFormat` is "PNG". On failure, also when there are too few pixels, no file is left behind.
  vStatus WriteToFile(std::string_view fileFormat, std::string_view path) const;

 private:
  uint32_t m_width;
  uint32_t m_height;
  ZEKPixelImageFormat m_format;
  std::span<const uint8_t> m_pixels;
};
