/*
 * Dumps small textures to PNG files in a temporary folder and reads them back through libpng, so
 * that pixels are compared and not file bytes. The fixture does both steps for each test and
 * answers with no pixels where no file can be opened. One test covers texels that come back, the
 * other covers input that leaves no file and what the log says of it.
 */
#include <gmock/gmock.h>
#include <png.h>

#include "core/vTextureDumper.h"
#include "core/vTextureFormatNames.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

class TextureDumper : public testing::Test {
 protected:
  /// Dumps the texture and reads the file back as RGBA; empty if there is none.
  std::vector<uint8_t> Dump(vTextureFormat::Type format, uint32_t width, uint32_t height, std::vector<uint8_t> texels) {
    const std::string prefix = m_dir.PathOf("dump_");
    vDebug::TextureDumper(prefix.c_str())({{.width = width, .height = height, .format = format},
                                           {.data = vDataBlob(std::move(texels))},
                                           handletd<vTexture>(42)});

    png_image image{.version = PNG_IMAGE_VERSION};
    if (!png_image_begin_read_from_file(&image, m_dir.PathOf("dump_42.png").c_str())) return {};
    EXPECT_EQ(std::pair(image.width, image.height), std::pair(width, height));
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    return pixels;
  }

  test::TempDir m_dir;
};

TEST_F(TextureDumper, APNGReaderGetsTheTexelsBack) {
  const std::vector<uint8_t> rgba = {1, 2, 3, 4, 250, 128, 0, 255};
  EXPECT_EQ(Dump(vTextureFormat::R8G8B8A8_UNORM, 1, 2, rgba), rgba);
  EXPECT_THAT(Dump(vTextureFormat::R8_UNORM, 2, 1, {7, 9}), testing::ElementsAre(7, 7, 7, 255, 9, 9, 9, 255));

  // One block between red and blue, whose second row alone takes the second colour.
  std::vector<uint8_t> expected;
  for (int texel = 0; texel < 16; ++texel) {
    const uint8_t blue = texel / 4 == 1 ? 255 : 0;
    expected.insert(expected.end(), {static_cast<uint8_t>(255 - blue), 0, blue, 255});
  }
  // A DXT1 block is two 16-bit colours, low byte first, then a byte of 2-bit indices for each row:
  // 0xF800 is red, 0x001F is blue, and 0x55 picks the second colour four times.
  EXPECT_EQ(Dump(vTextureFormat::DXT1, 4, 4, {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0x00, 0x00}), expected);
}

TEST_F(TextureDumper, WritesNothingForOtherFormatsOrTooFewTexels) {
  const test::LogCapture log;
  EXPECT_TRUE(Dump(vTextureFormat::R10G10B10_A2_UINT, 1, 1, {0, 0, 0, 0}).empty());
  EXPECT_TRUE(log.Contains("The format R10G10B10_A2_UINT is not supported for the dump. Texture will be skiped"));
  EXPECT_TRUE(Dump(vTextureFormat::R8G8_UNORM_SRGB, 1, 1, {0, 0}).empty());
  EXPECT_TRUE(log.Contains("The format Unknown is"));
  // Four texels of 4 bytes need 16, and 4 are given.
  EXPECT_TRUE(Dump(vTextureFormat::R8G8B8A8_UNORM, 2, 2, {0, 0, 0, 0}).empty());

  // The old text shows that a value without a name clears the string.
  std::string name = "stale";
  ZUN::GetStringFromEnum(name, vTextureFormat::R8G8_UNORM_SRGB);
  EXPECT_EQ(name, "");
}

}  // namespace
