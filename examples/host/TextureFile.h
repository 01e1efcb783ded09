#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "graphics/vTexture.h"

namespace example {

/// A decoded texture file, ready for vTextureResource::CreateInstance.
struct TextureFile {
  /// Files that claim more are refused. They keep every size computed from a header far from overflowing.
  static constexpr uint32_t kMaxExtent = 16384;
  static constexpr uint32_t kMaxLayers = 2048;
  /// A PNG of a few kilobytes can claim this many texels and more; larger ones are refused, as their decoded texels,
  /// the upload's copy of them and the texture with its mip levels would cost the host more than 512 MB.
  static constexpr uint64_t kMaxPNGTexels = uint64_t{8192} * 4096;

  vTexture::ResourceDesc desc;
  vTexture::TransferDesc transfer;
};

/// Reads 1D, 2D, 3D and cube textures and their arrays, with the mip levels that the file has, in plain and
/// block-compressed formats. Empty for any other format, and for a file that lacks data that its header promises.
std::optional<TextureFile> DecodeDDS(std::span<const uint8_t> file);

/// Reads any kind of PNG as RGBA8, and asks for a full mip chain. Empty for a damaged file, or one that claims more
/// than kMaxPNGTexels, which `fault` then describes.
std::optional<TextureFile> DecodePNG(std::span<const uint8_t> file, std::string* fault = nullptr);

}  // namespace example
