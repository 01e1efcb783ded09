/*
 * Works out mip counts, slice counts and host-side byte sizes from a texture's description or
 * format alone, keeping no state. Both size overloads share one element counter and differ in the
 * bytes they multiply by: a client layout's texel size from the table, or the format's own texel
 * or block size. The same table, searched by size, gives the client layout for a format.
 */
#include "graphics/vTextureUtils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "graphics/vulkan/resources/Formats.h"

namespace vTextureUtils {
namespace {

constexpr uint32_t kCubeFaces = 6;
constexpr uint32_t kBlockSide = 4;

constexpr std::array<std::pair<vTextureClientDataType, uint32_t>, 7> kClientTexelSizes = {{
    {vTextureClientDataType::Texel8, 1},
    {vTextureClientDataType::Texel16, 2},
    {vTextureClientDataType::Texel24, 3},
    {vTextureClientDataType::Texel32, 4},
    {vTextureClientDataType::Texel64, 8},
    {vTextureClientDataType::Texel96, 12},
    {vTextureClientDataType::Texel128, 16},
}};

// A width or height of 0 gives 0, while a depth of 0 counts as 1. With blocks of side 4, a 10 by 6
// texture has 3 by 2 blocks at level 0, and its 5 by 3 texels at level 1 still fill 2 by 1.
uint64_t CountElements(const ZUN::vTVec3<uint32_t>& extent, uint32_t mipLevel, uint32_t blockSide) {
  if (extent.x == 0 || extent.y == 0) return 0;
  // In 64 bits a shift by 32, where the level is capped, is defined and leaves 0, which becomes 1.
  const auto atLevel = [&](uint32_t size) { return std::max<uint64_t>(uint64_t{size} >> std::min(mipLevel, 32u), 1); };
  const auto blocks = [&](uint32_t size) { return (atLevel(size) + blockSide - 1) / blockSide; };
  return blocks(extent.x) * blocks(extent.y) * atLevel(extent.z);
}

}  // namespace

bool IsCompressed(vTextureFormat::Type format) {
  return format >= vTextureFormat::DXT1 && format <= vTextureFormat::BC7_UNORM_SRGB;
}

bool IsDepth(vTextureFormat::Type format) {
  return format >= vTextureFormat::D32_FLOAT_S8X24_UINT && format <= vTextureFormat::D16_UNORM;
}

uint32_t GetElementSize(vTextureFormat::Type format) { return gfx::GetHostElementSize(format); }

uint32_t GetMipCount(const vTexture::ResourceDesc& desc) {
  if (desc.isView) return std::max(desc.mipCount, 1u);
  if (desc.sampleCount > 1) return 1;
  const uint32_t height = desc.type == vTexture::Type::Texture1D ? 1 : desc.height;
  const uint32_t depth = desc.type == vTexture::Type::Texture3D ? desc.depth : 1;
  // 256 by 64 has bit width 9, for the levels from 256 down to 1; a request for 12 levels is cut
  // to 9.
  const auto fullChain = static_cast<uint32_t>(std::bit_width(std::max({desc.width, height, depth, 1u})));
  if (desc.mipLevels > 1) return std::min(desc.mipLevels, fullChain);
  return desc.mipmapped ? fullChain : 1;
}

uint32_t GetSliceCount(const vTexture::ResourceDesc& desc) {
  if (desc.type == vTexture::Type::Texture3D) return 1;
  const uint32_t least = desc.type == vTexture::Type::TextureCube ? kCubeFaces : 1;
  if (desc.isView) return std::max(desc.sliceCount, least);
  // The upper bound keeps the product within 32 bits; two cubes give 12 slices.
  return std::clamp(desc.depth, 1u, UINT32_MAX / kCubeFaces) * least;
}

vTextureClientDataType ComputeCompatibleFormat(vTextureFormat::Type format) {
  // No row of the table has size 0, so compressed formats end as `Unknown`.
  const uint32_t size = IsCompressed(format) ? 0 : gfx::GetReadBackElementSize(format);
  for (const auto& [type, texelSize] : kClientTexelSizes) {
    if (texelSize == size) return type;
  }
  return vTextureClientDataType::Unknown;
}

uint64_t ComputeImageSizeInBytes(const ZUN::vTVec3<uint32_t>& extent, uint32_t mipLevel, vTextureClientDataType type) {
  for (const auto& [candidate, texelSize] : kClientTexelSizes) {
    if (candidate == type) return CountElements(extent, mipLevel, 1) * texelSize;
  }
  return 0;
}

uint64_t ComputeImageSizeInBytes(const ZUN::vTVec3<uint32_t>& extent, uint32_t mipLevel, vTextureFormat::Type format) {
  return CountElements(extent, mipLevel, IsCompressed(format) ? kBlockSide : 1) * GetElementSize(format);
}

}  // namespace vTextureUtils
