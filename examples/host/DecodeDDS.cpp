/*
 * Turns a DDS file in memory into a texture description and its texels. DecodeDDS takes the
 * records off the front of its span in file order, and one of the two Describe functions fills in
 * the type, the depth or layers, and the format. IsPossible then bounds the description before
 * ComputeDataSize calculates with it, and the texels are copied only once the file is known to
 * hold them all. A file that fails a step gives an empty optional.
 */
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "graphics/vTextureUtils.h"
#include "host/DDSFormats.h"
#include "host/TextureFile.h"

namespace example {
namespace {

static_assert(std::endian::native == std::endian::little, "the headers are copied as they lie in the file");

// The record is filled byte for byte, so the order and width of the fields must stay those of the
// file.
struct Header {
  enum Caps2 : uint32_t { kCubeMap = 0x200, kAllFaces = 0xFC00, kVolume = 0x200000 };

  uint32_t size;
  uint32_t flags;
  uint32_t height;
  uint32_t width;
  uint32_t pitchOrLinearSize;  // often wrong, and never needed
  uint32_t depth;
  uint32_t mipCount;
  std::array<uint32_t, 11> reserved;
  dds::PixelFormat pixelFormat;
  uint32_t caps;
  uint32_t caps2;
  std::array<uint32_t, 3> unused;
};
static_assert(sizeof(Header) == 124);

struct ExtendedHeader {
  enum Dimension : uint32_t { k1D = 2, k2D = 3, k3D = 4 };
  static constexpr uint32_t kCubeFlag = 0x4;

  uint32_t format;
  uint32_t dimension;
  uint32_t flags;
  uint32_t arraySize;
  uint32_t alphaMode;
};
static_assert(sizeof(ExtendedHeader) == 20);

/// Takes a record off the front of `bytes`.
template <class Record>
std::optional<Record> Take(std::span<const uint8_t>& bytes) {
  // A span that is too short is left as it was; otherwise it moves on, so the order of calls is
  // the order in the file.
  if (bytes.size() < sizeof(Record)) return std::nullopt;
  Record record;
  // Copied, because the bytes need not be aligned for a Record.
  std::memcpy(&record, bytes.data(), sizeof record);
  bytes = bytes.subspan(sizeof record);
  return record;
}

/// These two set the texture's type and its depth or layers, and return its format.
std::optional<dds::Format> DescribeClassic(const Header& header, vTexture::ResourceDesc& desc) {
  if (header.caps2 & Header::kCubeMap) {
    // A cube is accepted only with all six faces present.
    if ((header.caps2 & Header::kAllFaces) != Header::kAllFaces) return std::nullopt;
    desc.type = vTexture::Type::TextureCube;
  } else if (header.caps2 & Header::kVolume) {
    desc.type = vTexture::Type::Texture3D;
    desc.depth = header.depth;
  }
  return dds::FindFormat(header.pixelFormat);
}

std::optional<dds::Format> DescribeExtended(const Header& header, const std::optional<ExtendedHeader>& extended,
                                            vTexture::ResourceDesc& desc) {
  if (!extended) return std::nullopt;
  // `depth` holds the layer count here; the branch for volumes replaces it with the real depth.
  desc.depth = extended->arraySize;
  if (extended->dimension == ExtendedHeader::k1D && header.height == 1) {
    desc.type = vTexture::Type::Texture1D;
  } else if (extended->dimension == ExtendedHeader::k2D) {
    desc.type = extended->flags & ExtendedHeader::kCubeFlag ? vTexture::Type::TextureCube : vTexture::Type::Texture2D;
  } else if (extended->dimension == ExtendedHeader::k3D && extended->arraySize == 1) {
    desc.type = vTexture::Type::Texture3D;
    desc.depth = header.depth;
  } else {
    return std::nullopt;
  }
  return dds::FindFormat(extended->format);
}

// Layers are not an extent: they do not shrink from one mip level to the next, as a volume's depth
// does.
uint32_t GetVolumeDepth(const vTexture::ResourceDesc& desc) {
  return desc.type == vTexture::Type::Texture3D ? desc.depth : 1;
}

bool IsPossible(const vTexture::ResourceDesc& desc) {
  const uint32_t largest = std::max({desc.width, desc.height, GetVolumeDepth(desc)});
  // Rejects zero extents and more mip levels than the largest extent can halve into: 256 allows 9,
  // from 256 down to 1. This also bounds the loop in ComputeDataSize.
  return std::min({desc.width, desc.height, desc.depth}) >= 1 && largest <= TextureFile::kMaxExtent &&
         desc.depth <= TextureFile::kMaxLayers && desc.mipLevels <= static_cast<uint32_t>(std::bit_width(largest)) &&
         (desc.type != vTexture::Type::TextureCube || desc.width == desc.height);
}

// Adds up the mip levels of one slice, then multiplies by the slices. At 4 by 4 texels of four
// bytes, three levels take 64 + 16 + 4 = 84 bytes a slice.
uint64_t ComputeDataSize(const vTexture::ResourceDesc& desc) {
  uint64_t sliceSize = 0;
  for (uint32_t level = 0; level < desc.mipLevels; ++level) {
    sliceSize +=
        vTextureUtils::ComputeImageSizeInBytes({desc.width, desc.height, GetVolumeDepth(desc)}, level, desc.format);
  }
  return sliceSize * vTextureUtils::GetSliceCount(desc);
}

// Needs texels of at least three bytes with one byte per channel, as the formats marked for
// swapping have.
void SwapRedAndBlue(std::vector<uint8_t>& texels, uint32_t texelSize) {
  for (size_t texel = 0; texel < texels.size(); texel += texelSize) std::swap(texels[texel], texels[texel + 2]);
}

}  // namespace

std::optional<TextureFile> DecodeDDS(std::span<const uint8_t> file) {
  // An empty optional compares unequal to any value, so a file of under four bytes ends here too.
  if (Take<uint32_t>(file) != dds::FourCC("DDS ")) return std::nullopt;
  const std::optional<Header> header = Take<Header>(file);
  if (!header || header->size != sizeof(Header)) return std::nullopt;

  // A mip count of 0 is read as one level.
  vTexture::ResourceDesc desc{
      .width = header->width, .height = header->height, .mipLevels = std::max(header->mipCount, 1u)};
  const bool isExtended =
      (header->pixelFormat.flags & dds::PixelFormat::kFourCC) && header->pixelFormat.fourCC == dds::FourCC("DX10");
  // The extended header is taken only when the classic one announces it, so `file` begins at the
  // texels in both cases.
  const std::optional<dds::Format> format =
      isExtended ? DescribeExtended(*header, Take<ExtendedHeader>(file), desc) : DescribeClassic(*header, desc);
  if (!format || !IsPossible(desc)) return std::nullopt;
  desc.format = format->format;
  desc.componentMapping = format->components;

  // The file's order, slice after slice with each one's mip levels, is the one that an upload takes.
  const uint64_t size = ComputeDataSize(desc);
  // Checked before the allocation, so a header cannot claim more memory than the file has bytes.
  // Surplus bytes at the end are ignored.
  if (size > file.size()) return std::nullopt;
  std::vector<uint8_t> texels(file.data(), file.data() + size);
  if (format->swapRedAndBlue) SwapRedAndBlue(texels, vTextureUtils::GetElementSize(desc.format));
  return TextureFile{desc, {.data = vDataBlob(std::move(texels)), .mipCount = desc.mipLevels}};
}

}  // namespace example
