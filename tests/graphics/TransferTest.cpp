/*
 * Moves pictures between textures, frame buffers and captured images by blits, resolves, clears
 * and grabs, and compares the resulting texels. Commands are recorded into a batch in the order of
 * the calls, and the helpers that read a texture or grab a frame buffer fetch the outcome. Several
 * tests count on new textures being zero, which makes untouched texels visible. Zones are given as
 * x and y of one corner followed by x and y of the opposite corner, and the direction between the
 * corners carries the mirroring.
 */
#include "graphics/Drawing.h"
#include "support/LogCapture.h"

using namespace vGraphicsCore;
using namespace test;
using namespace test::pixels;
using namespace vTextureFormat;
using testing::Each;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

using TransferTest = Drawing;
using Zone = std::array<float, 4>;
constexpr Pixel kNone = {0, 0, 0, 0};

TEST_F(TransferTest, BlitsMirrorOnlyWhereTheZonesDifferAndAreClipped) {
  const auto source =
      MakeTexture({.width = 2, .height = 2, .format = R8G8B8A8_UNORM}, std::vector{kRed, kGreen, kBlue, kWhite});
  // Rows flip when just one of the two zones runs backwards in y, and columns do so for x. In the
  // fourth case source y maps to y - 1 and x to x + 1, so only blue, from (0, 1), lands inside, at
  // (1, 0). In the fifth, only white at (1, 1) lies inside the source, and the rest of the
  // destination stays untouched rather than being stretched over.
  const std::tuple<Zone, Zone, std::array<Pixel, 4>> cases[] = {
      {{0, 2, 2, 0}, {0, 2, 2, 0}, {kRed, kGreen, kBlue, kWhite}},
      {{0, 2, 2, 0}, {0, 0, 2, 2}, {kBlue, kWhite, kRed, kGreen}},
      {{2, 0, 0, 2}, {0, 0, 2, 2}, {kGreen, kRed, kWhite, kBlue}},
      {{0, 2, 2, 0}, {1, 1, 3, -1}, {kNone, kBlue, kNone, kNone}},
      {{1, 1, 3, 3}, {0, 0, 2, 2}, {kWhite, kNone, kNone, kNone}},
      {{1, 0, 2, 1}, {0, 0, 2, 2}, {kGreen, kGreen, kGreen, kGreen}},
      {{5, 5, 9, 9}, {0, 0, 2, 2}, {kNone, kNone, kNone, kNone}},
  };
  for (const auto& [from, to, expected] : cases) {
    const auto destination = MakeTexture({.width = 2, .height = 2, .format = R8G8B8A8_UNORM});
    Blit(Batch(), NextKey(),
         {.source = {.handle = source.value, .zone = from},
          .destination = {.handle = destination.value, .zone = to},
          .flags = vCommandData_Blit::IsCopy});
    EXPECT_THAT(ReadTexture(destination, 4), ElementsAreArray(expected)) << testing::PrintToString(std::pair(from, to));
  }

  // Source and destination are the same texture here, so the rows can change places only if no row
  // is overwritten before it is read.
  Blit(Batch(), NextKey(),
       {{.handle = source.value, .zone = {0, 0, 2, 2}}, {.handle = source.value, .zone = {0, 2, 2, 0}}});
  // Handle 0 names no source, so this blit must leave the swapped picture as it is.
  Blit(Batch(), NextKey(), {{.handle = 0, .zone = {0, 0, 2, 2}}, {.handle = source.value, .zone = {0, 0, 2, 2}}});
  EXPECT_THAT(ReadTexture(source, 4), ElementsAre(kBlue, kWhite, kRed, kGreen));
}

// A 1D texture has one row, so that mirroring rows leaves it as it is.
TEST_F(TransferTest, BlitsFromAndTo1DTexturesIgnoreMirroredRows) {
  using enum vTexture::Type;
  const auto make = [](vTexture::Type type, uint32_t height, const std::vector<Pixel>& texels) {
    return MakeTexture({.width = 2, .height = height, .type = type, .format = R8G8B8A8_UNORM}, texels);
  };
  const auto line = make(Texture1D, 1, {kRed, kGreen});
  const auto square = make(Texture2D, 2, {kRed, kGreen, kBlue, kWhite});
  const auto stretched = make(Texture2D, 2, {kNone, kNone, kNone, kNone});
  const auto mirroredRow = make(Texture1D, 1, {kNone, kNone});
  // The single row fills both rows of the square, although the zones run in opposite directions.
  Blit(Batch(), NextKey(),
       {{.handle = line.value, .zone = {0, 1, 2, 0}}, {.handle = stretched.value, .zone = {0, 0, 2, 2}}});
  // The source zone covers y from 2 to 1, the second row only, and x from 2 to 0. Blue and white
  // therefore arrive in reversed order.
  Blit(Batch(), NextKey(),
       {{.handle = square.value, .zone = {2, 2, 0, 1}}, {.handle = mirroredRow.value, .zone = {0, 1, 2, 0}}});
  EXPECT_THAT(ReadTexture(stretched, 4), ElementsAre(kRed, kGreen, kRed, kGreen));
  EXPECT_THAT(ReadTexture(mirroredRow, 2), ElementsAre(kWhite, kBlue));
}

TEST_F(TransferTest, BlitsConvertUnlessTheyCopy) {
  const Zone one = {0, 0, 1, 1};
  const auto make = [](Type format) { return MakeTexture({.width = 1, .height = 1, .depth = 2, .format = format}); };
  const auto source =
      MakeTexture({.width = 1, .height = 1, .depth = 2, .format = R8G8B8A8_UNORM}, std::vector{kRed, kYellow});
  const auto converted = make(B8G8R8A8_UNORM);
  const auto copied = make(B8G8R8A8_UNORM);
  const auto depthAsColor = make(R32_FLOAT);
  // Converting keeps the colour and not the bytes. Red stored as BGRA has the bytes 0, 0, 255,
  // 255, which ReadTexture() shows as blue; yellow shows as cyan in the same way.
  Blit(Batch(), NextKey(),
       {.source = {.handle = source.value, .zone = one},
        .destination = {.handle = converted.value, .zone = one},
        .flags = vCommandData_Blit::AllSlices});
  // A copy moves the bytes unchanged, so yellow still reads as yellow although the format orders
  // its channels differently. Slice 1 goes to slice 0, as the destination names none.
  Blit(Batch(), NextKey(),
       {.source = {.handle = source.value, .zone = one, .slice = 1},
        .destination = {.handle = copied.value, .zone = one},
        .flags = vCommandData_Blit::IsCopy});
  // Nothing has drawn to this depth texture, so the 1 expected below is the depth that a new one
  // starts with.
  Blit(Batch(), NextKey(),
       {{.handle = make(D32_FLOAT).value, .zone = one}, {.handle = depthAsColor.value, .zone = one}});

  EXPECT_THAT(ReadTexture(converted, 1, 0, 0), Each(kBlue));
  EXPECT_THAT(ReadTexture(converted, 1, 0, 1), Each(kCyan));
  EXPECT_THAT(ReadTexture(copied, 1), Each(kYellow));
  EXPECT_THAT(ReadTexture<float>(depthAsColor, 1), Each(1));
}

TEST_F(TransferTest, ResolvesAverageColourAndPickDepth) {
  const Target multisampled = MakeTarget(2, 4);
  const Target resolved = MakeTarget(2);
  Clear({multisampled.state}, {0, 0, 0, 1});
  // On a target 2 pixels wide, x = 0.5 falls at (0.5 + 1) / 2 * 2 = 1.5. The left column is
  // covered whole and the right one by half, so two of its four samples are white over black and
  // average to about 128.
  DrawStrip({multisampled.state, Fill(kWhite)}, Quad(-1, -1, 0.5f, 1));
  for (const auto source : {multisampled.color, multisampled.depth}) {
    Resolve(Batch(), NextKey(),
            {.source = source.value,
             .destination = resolved.frameBuffer.value,
             .destinationKind = vSurfaceKind::FrameBuffer});
  }
  // No destination is given this time. The last check grabs the multisampled frame buffer itself
  // and expects the same picture.
  Resolve(Batch(), NextKey(), {.source = multisampled.color.value});

  const Picture picture = Grab(resolved.frameBuffer);
  EXPECT_EQ(picture.At(0, 0), kWhite);
  EXPECT_THAT(picture.At(1, 0), IsAbout({128, 128, 128}));
  EXPECT_THAT(ReadTexture<float>(resolved.depth, 1), Each(0.5f));
  EXPECT_EQ(Grab(multisampled.frameBuffer), picture);
}

TEST_F(TransferTest, ABlitReachesEverySampleOfAMultisampledTarget) {
  const auto source = MakeTexture({.width = 1, .height = 2, .format = R8G8B8A8_UNORM}, std::vector{kRed, kGreen});
  const Target target = MakeTarget(4, 4);
  // The source rows are flipped and doubled into columns 2 and 3: rows 0 and 1 turn green, rows 2
  // and 3 red. Were only some samples written, the grab would show these colours mixed with the
  // empty background.
  Blit(Batch(), NextKey(),
       {.source = {.handle = source.value, .zone = {0, 2, 1, 0}},
        .destination = {.handle = target.color.value, .zone = {2, 0, 4, 4}},
        .flags = vCommandData_Blit::IsCopy});
  const Picture picture = Grab(target.frameBuffer);
  EXPECT_THAT((std::array{picture.At(1, 0), picture.At(2, 0), picture.At(3, 3)}), ElementsAre(kNone, kGreen, kRed));
}

TEST_F(TransferTest, ClearsChooseTheirSlices) {
  const auto array = MakeTexture({.width = 1, .height = 1, .depth = 4, .format = R16G16B16A16_UNORM});
  const auto clear = [&](float red, uint32_t mask, uint16_t slice, uint16_t count) {
    const vCommandData_Clear data = {
        {.color = {red}, .slice = slice, .multiviewSliceCount = count, .mask = vClearMask::Color | mask}, array.value};
    Push(vRstCommand::ClearTexture, vPackedClear::Pack(data), {});
  };
  // Each clear overwrites part of the one before: all four slices become 1, then slices 1 and 2
  // become one half, then slice 2 becomes 0. Another order would give other values.
  clear(1, vClearMask::AllSlices, 0xFFFF, 0xFFFF);
  clear(0.5f, vClearMask::Multiview, 1, 2);
  clear(0, vClearMask::None, 2, 0xFFFF);
  const LogCapture log;
  // The slices end at 3, so this clear must change nothing.
  clear(0, vClearMask::None, 4, 0xFFFF);

  // The clear colour passes through 8 bits: 0.5 becomes 127, and widening it to 16 bits multiplies
  // by 257. Green, blue and alpha are zero, so the 64-bit texel equals its red channel in the
  // lowest 16 bits.
  const uint16_t expected[] = {0xFFFF, 127 * 257, 0, 0xFFFF};
  for (uint32_t slice = 0; slice < 4; ++slice) {
    EXPECT_THAT(ReadTexture<uint64_t>(array, 1, 0, slice), Each(expected[slice])) << slice;
  }
}

TEST_F(TransferTest, AnExternalTargetOwnsAPictureForEachEye) {
  handletd<vFrameBuffer> external;
  CreateFrameBuffer(nullptr,
                    {.externalTarget = 1,
                     .colorFormat = EColorFormat::RGBA16F,
                     .depthFormat = D24_UNORM_S8_UINT,
                     .width = 2,
                     .height = 2},
                    &external);
  DrawStrip({Into(external, vStereoType::Left), Fill(kRed)});
  // Only the right eye is cleared. The left one has to keep its red, which shows that the two do
  // not share a picture.
  const vCommandData_Clear right = {
      {.stereoType = vStereoType::Right, .color = {0, 1, 0, 1}, .mask = vClearMask::Color | vClearMask::BackBuffer},
      external.value};
  Push(vRstCommand::ClearTexture, vPackedClear::Pack(right), {});
  EXPECT_TRUE(Grab(external).IsFilledWith(kRed));
  EXPECT_TRUE(Grab(external, vStereoType::Right).IsFilledWith(kGreen));

  // The old contents do not survive a new size; both eyes' earlier colours give way to zeros in
  // the grabbed picture.
  ResizeBackBuffer(nullptr, external, 5, 3);
  const Picture resized = Grab(external);
  EXPECT_EQ(resized.Width(), 5u);
  EXPECT_TRUE(resized.IsFilledWith(kNone));
}

TEST_F(TransferTest, AGrabSeesItsPlaceInTheFrameAndASyncedGrabTheEnd) {
  const Target target = MakeTarget(2);
  vCapturedImage early;
  vCapturedImage synced;
  vCapturedImage depth;
  SetContext(Batch(), NextKey(), target.frameBuffer);
  Clear({target.state}, {1, 0, 0, 1});
  // This grab stands between the clear and the draw and so sees red. The synced one is recorded
  // next to it but is filled from the end of the frame, after the green draw.
  GrabBuffer(Batch(), NextKey(), {.destination = &early});
  SyncedGrabBuffer(Batch(), NextKey(), {{.destination = &synced}});
  DrawStrip({target.state, Fill(kGreen)});
  GrabBuffer(Batch(), NextKey(), {.format = D32_FLOAT, .destination = &depth});
  // The captures are filled by the commit, so the three images must live until then and may be
  // looked at only afterwards.
  Commit(0, false);

  EXPECT_TRUE(Picture(early).IsFilledWith(kRed));
  EXPECT_TRUE(Picture(synced).IsFilledWith(kGreen));
  // 0.5 is the float 0x3F000000, and its lowest byte comes first in memory.
  EXPECT_TRUE(Picture(depth).IsFilledWith({0, 0, 0, 0x3F})) << "the bytes of 0.5";
}

}  // namespace
