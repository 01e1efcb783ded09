/*
 * Feeds the examples' DDS and PNG decoders with files built in memory by the helpers of
 * TextureFiles.h. Good files are checked for their shape, format and exact number of bytes, and
 * for texels that come out as RGBA. Files that are cut short, or whose header claims an impossible
 * size, must give no result at all.
 */
#include <gmock/gmock.h>

#include "examples/TextureFiles.h"
#include "host/TextureFile.h"

namespace {

using namespace test;
using Type = vTexture::Type;

// Copies the decoded bytes out of the blob, so that they can be compared as a list.
std::vector<uint8_t> Texels(const example::TextureFile& file) {
  const auto* data = static_cast<const uint8_t*>(file.transfer.data.get());
  return {data, data + file.transfer.data.size()};
}

TEST(DecodeDDS, NeedsExactlyTheBytesOfEachShape) {
  const struct {
    const char* name;
    DDS dds;
    Type type;
    vTextureFormat::Type format;
    // The slices of a volume, the elements of an array or the cubes of a cube array, and otherwise
    // 1.
    uint32_t depth;
    // The bytes of all levels, faces and elements together. For the 10 by 4 DXT1 texture the
    // levels are 10, 5, 2 and 1 wide, which makes 3, 2, 1 and 1 blocks of 8 bytes, or 56. The cube
    // array has 2 * 6 faces of one 16-byte block.
    size_t size;
  } kCases[] = {
      {"plain", {.width = 3, .height = 2}, Type::Texture2D, vTextureFormat::R8G8B8A8_UNORM, 1, 24},
      {"blocks round up",
       {.width = 10, .height = 4, .mips = 4, .fourCC = "DXT1"},
       Type::Texture2D,
       vTextureFormat::DXT1,
       1,
       (3 + 2 + 1 + 1) * 8},
      {"two channels", {.width = 4, .height = 4, .fourCC = "ATI2"}, Type::Texture2D, vTextureFormat::BC5_UNORM, 1, 16},
      {"cube",
       {.width = 2, .height = 2, .mips = 2, .caps2 = DDS::kCube},
       Type::TextureCube,
       vTextureFormat::R8G8B8A8_UNORM,
       1,
       6 * (16 + 4)},
      {"volume",
       {.width = 2, .height = 2, .depth = 4, .mips = 3, .caps2 = DDS::kVolume},
       Type::Texture3D,
       vTextureFormat::R8G8B8A8_UNORM,
       4,
       64 + 8 + 4},
      {"array",
       {.width = 8, .height = 4, .extended = {{DDS::kBC7sRGB, DDS::k2D, 0, 3}}},
       Type::Texture2D,
       vTextureFormat::BC7_UNORM_SRGB,
       3,
       3 * 32},
      {"cube array",
       {.width = 4, .height = 4, .extended = {{DDS::kBC6H, DDS::k2D, DDS::kCubeFlag, 2}}},
       Type::TextureCube,
       vTextureFormat::BC6H_UFLOAT,
       2,
       12 * 16},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The texels are zeros, since just their number matters here.
    const std::vector<uint8_t> bytes = c.dds.Encode(std::vector<uint8_t>(c.size));
    const auto file = example::DecodeDDS(bytes);
    ASSERT_TRUE(file);
    EXPECT_EQ(std::tie(file->desc.type, file->desc.format, file->desc.depth), std::tie(c.type, c.format, c.depth));
    EXPECT_EQ(file->transfer.mipCount, c.dds.mips);
    EXPECT_EQ(file->transfer.data.size(), c.size);

    // Each shorter piece of the file must be refused, from the empty one to the one that lacks the
    // last byte. That covers cuts inside the header as well as inside the texels.
    for (auto end = bytes.begin(); end != bytes.end(); ++end) {
      ASSERT_FALSE(example::DecodeDDS(std::vector(bytes.begin(), end))) << "cut at " << end - bytes.begin();
    }
  }
}

TEST(DecodeDDS, RefusesHeadersThatLie) {
  // Some sizes look small once they wrap: 0x10000 * 0x4000 * 4 is 2^32, which is 0 in 32 bits, and
  // 0x2AAAAAAB cubes of 6 faces make 2^32 + 2 slices, which wrap to 2. A texture of 2 by 2 has two
  // levels, so a third is too many.
  const std::pair<const char*, DDS> kCases[] = {
      {"no width", {.width = 0, .height = 1}},
      {"size wraps in 32 bits", {.width = 0x10000, .height = 0x4000}},
      {"size wraps in 64 bits", {.width = 0x80000000, .height = 0x80000000}},
      {"too many levels", {.width = 2, .height = 2, .mips = 3}},
      {"endless levels", {.width = 2, .height = 2, .mips = 0xFFFFFFFF}},
      {"cube that is not square", {.width = 2, .height = 1, .caps2 = DDS::kCube}},
      {"cube without a face", {.width = 1, .height = 1, .caps2 = DDS::kCube & ~0x400u}},
      {"volume without depth", {.width = 1, .height = 1, .depth = 0, .caps2 = DDS::kVolume}},
      {"slices wrap", {.width = 4, .height = 4, .extended = {{DDS::kBC6H, DDS::k2D, DDS::kCubeFlag, 0x2AAAAAAB}}}},
      {"unknown format", {.width = 4, .height = 4, .fourCC = "ETC1"}},
  };
  // 256 bytes are more than the small or wrapped sizes need, so such a file has to be refused for
  // its header and not for missing data.
  for (const auto& [name, dds] : kCases)
    EXPECT_FALSE(example::DecodeDDS(dds.Encode(std::vector<uint8_t>(256)))) << name;
}

TEST(DecodeDDS, PutsRedFirst) {
  // The mask of red is the third byte, so the file stores blue first. The decoder has to swap the
  // first and third byte of each texel: 1, 2, 3, 4 becomes 3, 2, 1, 4.
  const DDS dds{.width = 2, .height = 1, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}};
  const auto file = example::DecodeDDS(dds.Encode({1, 2, 3, 4, 5, 6, 7, 8}));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->desc.format, vTextureFormat::R8G8B8A8_UNORM);
  EXPECT_THAT(Texels(*file), testing::ElementsAre(3, 2, 1, 4, 7, 6, 5, 8));
}

TEST(DecodePNG, ExpandsToRGBAAndRefusesACutFile) {
  std::vector<uint8_t> bytes = EncodePNG(1, 2, PNG_FORMAT_GRAY, {10, 200});
  const auto file = example::DecodePNG(bytes);
  ASSERT_TRUE(file);
  EXPECT_EQ(std::pair(file->desc.width, file->desc.height), std::pair(1u, 2u));
  // One grey value fills red, green and blue, and alpha becomes 255.
  EXPECT_THAT(Texels(*file), testing::ElementsAre(10, 10, 10, 255, 200, 200, 200, 255));

  // The closing chunk of a PNG takes 12 bytes, so a cut of 20 also reaches into the chunk before
  // it.
  bytes.resize(bytes.size() - 20);
  EXPECT_FALSE(example::DecodePNG(bytes));
  EXPECT_FALSE(example::DecodePNG({}));
}

TEST(DecodePNG, RefusesOneThatWouldDecodeToMoreTexelsThanItsLimitAndSaysWhy) {
  // One row past the limit, of zeros: a file of some 40 KB.
  const std::vector<uint8_t> bytes = EncodePNG(8192, 4097, PNG_FORMAT_GRAY, std::vector<uint8_t>(size_t{8192} * 4097));
  std::string fault;
  // 8192 * 4097 is 33562624, one row of 8192 above the limit. The reason comes back through the
  // second argument, which the other tests leave out.
  EXPECT_FALSE(example::DecodePNG(bytes, &fault));
  EXPECT_EQ(fault, "the PNG is 8192 by 4097 texels, more than the 33554432 that a PNG texture may have (8192 by 4096); "
                   "a larger texture is read as DDS");
}

}  // namespace
