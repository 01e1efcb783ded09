/*
 * Picks the pictures it can decode out of an ICO file. DecodeIconFile walks the directory behind
 * the file header and hands each entry's offset to DecodeBitmap, which checks the bitmap's own
 * header and converts its rows. Each record goes through ReadAt, which refuses to read past the
 * end. An entry that fails is skipped, and the others still count.
 */
#include "host/vIconFile.h"

#include <cstring>
#include <optional>

namespace {

struct FileHeader {
  static constexpr uint16_t kIcon = 1;

  uint16_t reserved, type, imageCount;
};

struct DirectoryEntry {
  uint8_t width, height, colorCount, reserved;
  uint16_t planes, bitCount;
  uint32_t size, offset;
};

/// BGRA rows follow, bottom row first, and then a mask that 32-bit pictures do not need.
struct BitmapHeader {
  // The height covers picture and mask together: 64 for a picture of side 32.
  uint32_t size, width, heightWithMask;
  uint16_t planes, bitCount;
  uint32_t compression;
};

template <class Record>
std::optional<Record> ReadAt(std::string_view contents, size_t offset) {
  if (offset + sizeof(Record) > contents.size()) return std::nullopt;
  Record record;
  // Copied, because an offset from the file need not be aligned for the record.
  std::memcpy(&record, contents.data() + offset, sizeof record);
  return record;
}

std::optional<vIconImage> DecodeBitmap(std::string_view contents, size_t offset) {
  constexpr uint32_t kMaxSide = 256;
  constexpr size_t kTexelSize = 4;
  const auto header = ReadAt<BitmapHeader>(contents, offset);
  if (!header || header->bitCount != 8 * kTexelSize || header->compression != 0) return std::nullopt;
  const uint32_t side = header->width;
  if (side == 0 || side > kMaxSide || header->heightWithMask != 2 * side) return std::nullopt;
  // The header states its own length, so longer variants work too.
  const size_t rows = offset + header->size;
  if (rows + uint64_t{side} * side * kTexelSize > contents.size()) return std::nullopt;

  vIconImage image{.side = side};
  // Takes the file's last row first, which turns the picture top row up. With side 2, the first
  // texel comes from byte 8 of the rows.
  for (size_t y = side; y-- > 0;) {
    for (size_t x = 0; x < side; ++x) {
      // Reorders BGRA to RGBA.
      for (const size_t channel : {2, 1, 0, 3})
        image.pixels.push_back(static_cast<uint8_t>(contents[rows + (y * side + x) * kTexelSize + channel]));
    }
  }
  return image;
}

}  // namespace

std::vector<vIconImage> DecodeIconFile(std::string_view contents) {
  constexpr size_t kMaxImages = 32;
  std::vector<vIconImage> images;
  const auto header = ReadAt<FileHeader>(contents, 0);
  if (!header || header->reserved != 0 || header->type != FileHeader::kIcon) return images;
  for (size_t i = 0; i < header->imageCount && images.size() < kMaxImages; ++i) {
    // Entries of 16 bytes follow the 6-byte header, so the second one starts at byte 22.
    const auto entry = ReadAt<DirectoryEntry>(contents, sizeof(FileHeader) + i * sizeof(DirectoryEntry));
    if (auto image = entry ? DecodeBitmap(contents, entry->offset) : std::nullopt) images.push_back(std::move(*image));
  }
  return images;
}
