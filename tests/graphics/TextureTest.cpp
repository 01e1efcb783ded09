/*
 * Uploads known bytes or colours to textures and checks what comes back, either as raw bytes
 * through a read-back or as the colour a shader gets. The fixture's Sample() serves the second
 * way: it draws with the texture bound and returns the centre pixel of a tiny target. Work is
 * queued first, so results that are fetched by hand are compared after a Commit(). Calls that must
 * be refused run under a LogCapture, and the texture is read afterwards to show that they left it
 * alone.
 */
#include <numeric>

#include "graphics/Drawing.h"
#include "graphics/vBackendManager.h"
#include "graphics/vSparseTextureManager.h"
#include "graphics/vTextureUtils.h"
#include "support/LogCapture.h"

using namespace vGraphicsCore;
using namespace test;
using namespace test::pixels;
using namespace vTextureFormat;
using testing::Each;
using testing::ElementsAre;

namespace {

using Bytes = std::vector<uint8_t>;
using Kind = vDescriptorSet::Kind;

class TextureTest : public Drawing {
 protected:
  /// What `expression` gives with the texture bound as `map`.
  Pixel Sample(handletd<vTexture> texture, const std::string& type = "sampler2D",
               const std::string& expression = "texture(map, vec2(0.5))", const vSampler::Desc& samplerDesc = {}) {
    const Target target = MakeTarget(1);
    handletd<vSampler> sampler;
    CreateSampler(nullptr, samplerDesc, &sampler);
    // The binding number stands twice, in the layout text and in Bind(), and the two must agree.
    // The shader text sees the texture as map, so an expression passed in has to use that name.
    DrawStrip({target.state, Shade("color = " + expression + ";", "layout(binding = 0) uniform " + type + " map;"),
               Bind({{Kind::TextureWithSampler, 0, vDescriptorSet::TextureWithSamplerValue(texture, sampler)}})});
    return Grab(target.frameBuffer).Centre();
  }
};

TEST_F(TextureTest, EveryUncompressedFormatReadsBackWhatWasUploaded) {
  // The loop leans on the order of the enumerators: the values from 1 up to DXT1 must be the
  // uncompressed formats. A compressed one placed among them would break the sizes per texel
  // below.
  for (uint32_t number = 1; number < static_cast<uint32_t>(DXT1); ++number) {
    const auto format = static_cast<Type>(number);
    const vTextureClientDataType type = vTextureUtils::ComputeCompatibleFormat(format);
    const auto texture = MakeTexture({.width = 3, .height = 2, .format = format});
    ASSERT_TRUE(texture) << number;

    // Small bytes make valid depths; the stencil is neither uploaded nor read.
    const uint32_t size = vTextureUtils::GetElementSize(format);
    Bytes data(6 * size);
    // The bytes count up from 1 across all six texels, so a swapped row, texel or channel shows as
    // a wrong number. A four-byte format gets 1 to 24.
    std::iota(data.begin(), data.end(), 1);
    Bytes expected;
    for (size_t i = 0; i < data.size(); ++i) {
      // Only the first four bytes of each texel, the depth, come back, so texels that follow each
      // other in the upload as 8 bytes are expected as 4.
      if (format == D32_FLOAT_S8X24_UINT && i % size >= 4) continue;
      // The fourth byte of a 24-bit depth texel is expected as zero: 1, 2, 3, 4 comes back as 1,
      // 2, 3, 0.
      expected.push_back((format == D24_UNORM_S8_UINT || format == D24_UNORM) && i % size == 3 ? 0 : data[i]);
    }
    // This size also fixes the length of the read-back buffer, so a mismatch ends the test before
    // anything is read.
    ASSERT_EQ(vTextureUtils::ComputeImageSizeInBytes({3, 2, 1}, 0, type), expected.size()) << number;

    UpdateTexture(nullptr, texture, {vDataBlob(data)});
    Bytes read(expected.size());
    ZUN::vUInt128 key;
    ReadBack(Batch(), key, {texture, 0, type, static_cast<uint32_t>(read.size())}, {.destination = read.data()});
    Commit(0, true);
    EXPECT_EQ(read, expected) << number;
  }
}

TEST_F(TextureTest, ConvertedAndCompressedFormatsSampleAsTheirChannelsSay) {
  // Multi-byte values are little endian: 0, 0, 0x80, 0x3F is the float 1, hence 255. In the sRGB
  // case 188 decodes to about half, hence 128. The compressed blocks leave their selectors at
  // zero, so each texel takes the first end of its block, such as 0xF800, which is pure red in
  // 5:6:5.
  const std::tuple<Type, Bytes, Pixel> cases[] = {
      {A8_UNORM, {200}, {0, 0, 0, 200}},
      {R8G8B8_UNORM, {1, 100, 200}, {1, 100, 200}},
      {B8G8R8_UNORM, {1, 100, 200}, {200, 100, 1}},
      {R8G8B8_UNORM_SRGB, {0, 188, 255}, {0, 128, 255}},
      {R32G32B32_FLOAT, {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x3F}, {255, 0, 128}},
      {DXT1, {0x00, 0xF8, 0, 0, 0, 0, 0, 0}, kRed},
      {DXT5, {64, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 255, 64}},
      {BC5_UNORM, {10, 0, 0, 0, 0, 0, 0, 0, 90, 0, 0, 0, 0, 0, 0, 0}, {10, 90, 0}},
  };
  for (const auto& [format, data, expected] : cases) {
    EXPECT_THAT(Sample(MakeTexture({.width = 1, .height = 1, .format = format}, data)), IsAbout(expected))
        << static_cast<int>(format);
  }
}

TEST_F(TextureTest, ArraysCubesAndVolumesTakeTheirSlicesInOrder) {
  using enum vTexture::Type;
  const std::vector six = {kRed, kGreen, kBlue, kYellow, kMagenta, kCyan};
  // The same six texels serve all four types. The cube passes a depth of 0 because its six faces
  // follow from its type.
  const auto make = [&](vTexture::Type type, uint32_t depth) {
    return MakeTexture({.width = 1, .height = 1, .depth = depth, .type = type, .format = R8G8B8A8_UNORM}, six);
  };
  EXPECT_EQ(Sample(make(Texture2D, 6), "sampler2DArray", "texture(map, vec3(0, 0, 4))"), kMagenta);
  EXPECT_EQ(Sample(make(Texture1D, 6), "sampler1DArray", "texture(map, vec2(0, 1))"), kGreen);
  // The direction +Y picks the third face in the order +X, -X, +Y, -Y, +Z, -Z, so the third colour
  // is due.
  EXPECT_EQ(Sample(make(TextureCube, 0), "samplerCube", "texture(map, vec3(0, 1, 0))"), kBlue);
  EXPECT_EQ(Sample(make(Texture3D, 6), "sampler3D", "texelFetch(map, ivec3(0, 0, 3), 0)"), kYellow);
}

TEST_F(TextureTest, TransfersReachTheirLevelsAndBoxesAndNothingElse) {
  const auto texture = MakeTexture({.width = 2, .height = 2, .depth = 2, .format = R8_UNORM, .mipmapped = true});
  // A slice brings all its levels before the next slice starts. Bytes 1 to 4 are level 0 of slice
  // 0 and 5 is its level 1; 6 to 9 and 10 are the same for slice 1.
  UpdateTexture(nullptr, texture,
                {.data = vDataBlob({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), .mipCount = vTexture::TransferDesc::kRemaining});
  // From x = 1 the box is one texel wide and two high, so 50 replaces the 7 and 60 the 9 in slice
  // 1.
  UpdateTexture(nullptr, texture, {.data = vDataBlob({50, 60}), .firstSlice = 1, .offset = {1, 0, 0}});

  const LogCapture log;
  // Level 0 of both slices takes 8 bytes, so 7 are one too few. The next call names level 2, while
  // a 2x2 texture ends at level 1.
  UpdateTexture(nullptr, texture, {.data = vDataBlob({0, 0, 0, 0, 0, 0, 0})});
  UpdateTexture(nullptr, texture, {.data = vDataBlob(Bytes(64)), .firstMip = 2});
  EXPECT_FALSE(MakeTexture({.width = 0, .height = 4, .format = R8_UNORM}));
  EXPECT_FALSE(MakeTexture({.width = 4, .height = 4}));
  EXPECT_FALSE(MakeTexture({.width = 1 << 24, .height = 4, .format = R8_UNORM}));
  // Two uploads and three creations are refused, with one message for each. The capture starts
  // after the valid uploads, so these cannot add to the count.
  EXPECT_EQ(log.Messages().size(), 5u);

  EXPECT_THAT(ReadTexture<uint8_t>(texture, 4, 0, 0), ElementsAre(1, 2, 3, 4));
  EXPECT_THAT(ReadTexture<uint8_t>(texture, 3, 0, 1), ElementsAre(6, 50, 8)) << "a short read stops at its byte count";
  EXPECT_THAT(ReadTexture<uint8_t>(texture, 1, 1, 1), ElementsAre(10));
}

TEST_F(TextureTest, MipLevelsAreGeneratedAndSamplersChooseAmongThem) {
  const auto texture = MakeTexture({.width = 4, .height = 1, .format = R8G8B8A8_UNORM, .mipmapped = true},
                                   std::vector{kRed, kRed, kGreen, kBlue});
  GenerateMips(Batch(), NextKey(), {texture});
  // The four texels halve to red and a mix of green and blue, then to one texel: red 255 / 2,
  // green and blue 255 / 4, which is about 128, 64, 64.
  EXPECT_THAT(Sample(texture, "sampler2D", "textureLod(map, vec2(0), 2)"), IsAbout({128, 64, 64}));
  // Without a mip filter the requested level 2 is ignored and level 0 is sampled, where coordinate
  // 1 meets the last texel.
  EXPECT_EQ(Sample(texture, "sampler2D", "textureLod(map, vec2(1), 2)", {.mipFilter = vSampler::Filter::None}), kBlue);
  // Coordinate 2 lies outside the texture, so the border colour shows: 0.2 * 255 = 51, and
  // likewise 102 and 153. The anisotropy is far above what devices offer and must not spoil the
  // sampler.
  EXPECT_THAT(
      Sample(texture, "sampler2D", "textureLod(map, vec2(2, 0.5), 0)",
             {.borderColor = {0.2f, 0.4f, 0.6f, 1}, .wrapU = vSampler::Wrap::ClampToBorder, .maxAnisotropy = 999}),
      IsAbout({51, 102, 153}));

  const std::vector white(4, kWhite);
  // Level 2 still holds the mixed colour from above, so finding white there proves that this
  // upload made the levels anew.
  UpdateTexture(nullptr, texture, {.data = vDataBlob::View(white.data(), 16), .generateMips = true});
  EXPECT_THAT(ReadTexture(texture, 1, 2), Each(kWhite));
}

TEST_F(TextureTest, AViewHasItsOwnFormatAndRangeAndOutlivesItsTexture) {
  const auto texture = MakeTexture({.width = 1, .height = 1, .depth = 2, .format = R8G8B8A8_UNORM},
                                   std::vector{kRed, Pixel{188, 0, 255}});
  const auto view =
      MakeTexture({.format = R8G8B8A8_UNORM_SRGB, .isView = true, .viewedTexture = texture, .firstSlice = 1});
  const LogCapture log;
  // A view may reinterpret texels only at the same size, and one byte does not match the four of
  // the texture.
  EXPECT_FALSE(MakeTexture({.format = R8_UNORM, .isView = true, .viewedTexture = texture}));
  // The deletion is committed before the view is sampled, so the view itself has to keep the
  // memory alive.
  DeleteTexture(nullptr, texture);
  Commit(0, true);
  EXPECT_THAT(Sample(view), IsAbout({128, 0, 255}));

  const auto grey = MakeTexture({.width = 1, .height = 1, .format = R8_UNORM}, Bytes{188});
  EXPECT_THAT(Sample(MakeTexture({.format = R8_UNORM_SRGB, .isView = true, .viewedTexture = grey})),
              IsAbout({128, 0, 0}));

  const Target target = MakeTarget(1);
  vCommandData_Clear clear = {{.stencil = 77, .mask = vClearMask::Stencil}, target.depth.value};
  Push(vRstCommand::ClearTexture, vPackedClear::Pack(clear), {});
  const auto stencil = MakeTexture(
      {.depthStencilMode = vTexture::DepthStencilMode::Stencil, .isView = true, .viewedTexture = target.depth});
  // A stencil view yields integers. Dividing by 255 turns 77 into a colour that the 8-bit target
  // stores as 77 again.
  EXPECT_EQ(Sample(stencil, "usampler2D", "vec4(texture(map, vec2(0)).r / 255.0, 0, 0, 1)"), (Pixel{77, 0, 0}));
}

TEST_F(TextureTest, ShadersStoreToImagesAlsoOfSRGBTextures) {
  // Only texel 1 is written, so texel 0 also shows that a new texture starts as zeros. The stored
  // bytes are the same for both formats, since an image store does not encode to sRGB.
  const State store = Program({{vShader::Stage::Compute,
                                "layout(local_size_x = 1) in; layout(binding = 0, rgba8) uniform image2D picture;"
                                "void main() { imageStore(picture, ivec2(1, 0), vec4(0.2, 0.4, 0.6, 1)); }"}});
  for (const Type format : {R8G8B8A8_UNORM, R8G8B8A8_UNORM_SRGB}) {
    const auto texture = MakeTexture({.width = 2, .height = 1, .format = format});
    handletd<vImage> image;
    CreateImage(nullptr, {texture}, &image);
    Push(vRstCommand::Dispatch, vCommandData_Dispatch{1, 1, 1}, {store, Bind({{Kind::Image, 0, image.value}})});
    EXPECT_THAT(ReadTexture(texture, 2), ElementsAre(Pixel{0, 0, 0, 0}, Pixel{51, 102, 153}));
  }
}

TEST_F(TextureTest, ASparseTextureHasMemoryOnlyForTheLevelsGiven) {
  vSparseTextureManager* manager = vSparseTextureManager::GetInstance();
  if (!manager) GTEST_SKIP() << "the device has no sparse residency";
  handletd<vTexture> texture;
  manager->CreateTexture({.width = 2048, .height = 2048, .format = R8G8B8A8_UNORM, .mipmapped = true}, &texture);
  ASSERT_TRUE(manager->DoesAnyTextureAllocated());

  // Level 3 of a 2048 texture is 2048 >> 3 = 256 texels wide, and level 11 is the single last
  // texel.
  const std::vector green(256 * 256, kGreen);
  UpdateTexture(nullptr, texture, {.data = vDataBlob::View(green.data(), green.size() * 4), .firstMip = 3});
  UpdateTexture(nullptr, texture, {.data = vDataBlob::View(&kRed, 4), .firstMip = 11});
  Commit(0, true);
  // Level 0 alone would take 2048 * 2048 * 4 bytes, so staying below a quarter of that shows it
  // has no memory.
  EXPECT_LT(vBackendManager::GetStatistics().memoryInUse, 2048u * 2048);
  EXPECT_EQ(Sample(texture, "sampler2D", "texelFetch(map, ivec2(200), 3)"), kGreen);
  EXPECT_EQ(Sample(texture, "sampler2D", "texelFetch(map, ivec2(0), 11)"), kRed);
  // A fetch from a level without memory must give zeros, not fail.
  EXPECT_EQ(Sample(texture, "sampler2D", "texelFetch(map, ivec2(200), 0)"), (Pixel{0, 0, 0, 0}));

  manager->DeleteTexture(texture);
  EXPECT_FALSE(manager->DoesAnyTextureAllocated());
}

}  // namespace
