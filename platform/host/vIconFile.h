#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

/// One square picture of an icon: RGBA bytes, top row first.
struct vIconImage {
  uint32_t side = 0;
  std::vector<uint8_t> pixels;
};

/// The square, uncompressed 32-bit pictures among the contents of an ICO file; none when it is no such file.
std::vector<vIconImage> DecodeIconFile(std::string_view contents);
