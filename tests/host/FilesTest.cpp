/*
 * Exercises the host's file layer on a temporary directory: mapped paths, lookup through an
 * environment variable, replacing files, resources from an archive or from disk, and images saved
 * as PNG. The fixture writes the inputs and reads results back with libzip and libpng, so the
 * saved images are judged by a reader other than the code under test. Counting the entries of the
 * directory reveals leftover temporary files.
 */
#include <gmock/gmock.h>
#include <png.h>
#include <zip.h>

#include "host/MUVSysRsc.h"
#include "host/ZEKEnvironment.h"
#include "host/ZEKFile.h"
#include "host/ZEKPixelImage.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

using testing::ElementsAre;

class Files : public testing::Test {
 protected:
  size_t FileCount() const { return std::distance(std::filesystem::directory_iterator(m_directory.Path()), {}); }

  void WriteArchive(std::string_view name, const char* member, std::string_view contents) const {
    // Writing an empty file first yields a path to open, and ZIP_TRUNCATE then discards what it
    // holds. The archive is written only by zip_close(), and the source merely refers to the
    // contents, so these must stay alive until then.
    zip_t* zip = zip_open(m_directory.Write(name, "").c_str(), ZIP_TRUNCATE, nullptr);
    zip_file_add(zip, member, zip_source_buffer(zip, contents.data(), contents.size(), 0), 0);
    ASSERT_EQ(zip_close(zip), 0);
  }

  static std::string ReadAll(const MUVSysRsc& resource) {
    MUVSysRscInfo info;
    EXPECT_EQ(MUVSysRscGetInfo(resource, info), kStatusOk);
    std::string text(info.size, '\0');
    // The size asked for must match exactly. One byte more is refused, and this has to happen
    // before anything is written, since the text has no room for it.
    EXPECT_EQ(MUVSysRscRead(resource, text.data(), info.size + 1), kStatusFail);
    EXPECT_EQ(MUVSysRscRead(resource, text.data(), info.size), kStatusOk);
    return text;
  }

  /// One word a texel, with red in the lowest byte.
  static std::vector<uint32_t> ReadPNG(const std::string& path) {
    png_image image = {.version = PNG_IMAGE_VERSION};
    // A missing file gives an empty list, which the tests take to mean that no image was saved.
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint32_t> texels(size_t{image.width} * image.height);
    png_image_finish_read(&image, nullptr, texels.data(), 0, nullptr);
    return texels;
  }

  test::TempDir m_directory;
};

TEST_F(Files, WindowsPathsAreMapped) {
  EXPECT_EQ(MUVSysPath(R"(C:\Temp\dump.txt)").ToString(), "Temp/dump.txt");
  // Both sides bring a separator at the joint, yet the result has just one: /root/a/b.glsl.
  const MUVSysPath path = MUVSysPath("/root/").Append(MUVSysPath(R"(\a\b.glsl)"));
  MUVSysPath parent;
  EXPECT_EQ(path.GetName(), "b.glsl");
  EXPECT_EQ(path.GetParent(parent), kStatusOk);
  EXPECT_EQ(parent.ToString(), "/root/a");
  EXPECT_EQ(MUVSysPath("b.glsl").GetParent(parent), kStatusFail);
}

TEST_F(Files, AreFoundThroughAVariable) {
  const std::string icon = m_directory.Write("b/icon", "x");
  // The variable holds folders separated by colons. The file lies in the second, so the search
  // must go on after the first.
  setenv("VRENDER_TEST_PATH", (m_directory.PathOf("a") + ":" + m_directory.PathOf("b")).c_str(), 1);
  EXPECT_EQ(ZEKGetFilePathFromOfficialVariable("icon", "VRENDER_TEST_PATH"), icon);
  EXPECT_EQ(ZEKGetFilePathFromOfficialVariable("other", "VRENDER_TEST_PATH"), std::nullopt);
  EXPECT_THAT(ZEKGetTempDirectory(), testing::EndsWith("/"));
}

TEST_F(Files, AreReplacedWholeOrNotAtAll) {
  const std::string path = m_directory.Write("cache", "old");
  {
    // The file leaves its scope without being finished, so the half-written text must be dropped
    // and the old contents stay.
    ZEKFile abandoned;
    ASSERT_EQ(ZEKFOpen(path, "w", abandoned), kStatusOk);
    ZEKFPuts("half", abandoned);
  }
  EXPECT_EQ(m_directory.Read("cache"), "old");
  EXPECT_EQ(ZEKWriteFile(path, "new"), kStatusOk);
  EXPECT_EQ(m_directory.Read("cache"), "new");
  EXPECT_EQ(FileCount(), 1);

  EXPECT_EQ(ZEKWriteFile(m_directory.PathOf("no/such/folder"), "x"), kStatusFail);
  // Every write to this device fails for lack of space, so the error has to be reported although
  // opening works.
  EXPECT_EQ(ZEKWriteFile("/dev/full", "x"), kStatusFail);
}

TEST_F(Files, ResourcesComeFromAnArchiveOrLieLoose) {
  WriteArchive("graphic/Pack.zip", "shaders/a.glsl", "packed");
  m_directory.Write("loose/b.glsl", "loose");
  MUVSysRscSearchPath searchPath;
  searchPath.Add(R"(shaders\)");
  searchPath.Add(m_directory.PathOf("loose"));

  MUVSysRscArchive archive;
  MUVSysRsc resource;
  ASSERT_EQ(MUVSysRscInitializeEx(m_directory.Path().c_str(), R"(graphic\Pack.zip)", archive), kStatusOk);
  ASSERT_EQ(MUVSysRscOpenEx(archive, resource, searchPath, "a.glsl"), kStatusOk);
  EXPECT_EQ(ReadAll(resource), "packed");
  // An archive does not fall back to loose files, even though the search path names their folder.
  // Only the call without an archive finds them.
  EXPECT_EQ(MUVSysRscOpenEx(archive, resource, searchPath, "b.glsl"), kStatusFail);
  ASSERT_EQ(MUVSysRscOpen(resource, searchPath, "b.glsl"), kStatusOk);
  EXPECT_EQ(ReadAll(resource), "loose");

  test::LogCapture log;
  EXPECT_EQ(MUVSysRscInitializeEx(nullptr, m_directory.Write("Broken.zip", "not a zip"), archive), kStatusFail);
  EXPECT_TRUE(log.Contains("Broken.zip"));
}

TEST_F(Files, PixelImagesAreSavedAsPNG) {
  const std::string path = m_directory.PathOf("image.png");
  const auto roundTrip = [&](uint32_t width, uint32_t height, ZEKPixelImageFormat format, std::vector<uint8_t> bytes) {
    // Without this, an image that is refused would leave the previous picture in place to be read
    // as its own.
    std::filesystem::remove(path);
    ZEKPixelImage(width, height, format, bytes).WriteToFile("PNG", path);
    return ReadPNG(path);
  };
  using enum ZEKPixelImageFormat;
  EXPECT_THAT(roundTrip(1, 2, Luminance, {0x10, 0x20}), ElementsAre(0xFF101010, 0xFF202020));
  EXPECT_THAT(roundTrip(1, 2, RGB, {1, 2, 3, 4, 5, 6}), ElementsAre(0xFF030201, 0xFF060504));
  EXPECT_THAT(roundTrip(1, 1, RGBA, {1, 2, 3, 4}), ElementsAre(0x04030201));
  // Red and blue ends, with the four selectors along the first row; swapping the ends gives a half and transparency.
  EXPECT_THAT(roundTrip(4, 1, DXT1, {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0}),
              ElementsAre(0xFF0000FF, 0xFFFF0000, 0xFF5500AA, 0xFFAA0055));
  // The first end, 0x001F, is now the smaller number, which selects the mode with three colours.
  // Selector 2 is the half, 255 / 2 = 0x7F in red and blue, and selector 3 is transparent black.
  EXPECT_THAT(roundTrip(4, 1, DXT1, {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0}),
              ElementsAre(0xFFFF0000, 0xFF0000FF, 0xFF7F007F, 0));

  // Two RGBA texels need 8 bytes and only 4 are given. Below, a width of 5 needs two DXT1 blocks,
  // or 16 bytes, and only 8 are given. Neither may leave a file behind.
  EXPECT_THAT(roundTrip(2, 1, RGBA, {1, 2, 3, 4}), testing::IsEmpty());
  EXPECT_THAT(roundTrip(5, 4, DXT1, {0, 0, 0, 0, 0, 0, 0, 0}), testing::IsEmpty());
  EXPECT_EQ(FileCount(), 0);
}

}  // namespace
