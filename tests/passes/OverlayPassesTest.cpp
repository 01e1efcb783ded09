/*
 * Renders labels, the profiling overlay and GPU section lines into a back buffer and checks
 * pixels, sizes and log. A test describes its passes as JSON through SetLabel, SetSection or
 * SetPasses, renders, and measures the picture with Bounds, which turns a test on colours into a
 * box of pixels. The label and overlay tests rest on a black clear, so that whatever is not black
 * was drawn by the pass. The section tests need several frames, since the buffer grows after the
 * shader has announced its count. Two tests, of the text object and of the line formatter, render
 * nothing.
 */
#include <algorithm>
#include <array>

#include "PassTest.h"
#include "kernel/vFormat.h"
#include "kernel/vProfilerManager.h"
#include "passes/types/vPass_Profiling.h"
#include "passes/vPassResourceManager.h"
#include "scene/vTextureText.h"
#include "support/EngineDataCopy.h"

namespace {

using namespace test;
using namespace test::pixels;
using testing::ElementsAre;
using testing::HasSubstr;
using Profiler = ZUN::vProfilerManager;

/// In pixels from the top left; `right` and `bottom` lie outside.
struct Box {
  // The empty box is inside out, so that the first pixel that counts sets all four sides through
  // min and max. If no pixel counts it stays that way, and right - left then wraps around to 1,
  // not 0.
  uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;
};

template <class Predicate>
Box Bounds(const Picture& picture, Predicate counts) {
  Box box;
  for (uint32_t y = 0; y < picture.Height(); ++y) {
    for (uint32_t x = 0; x < picture.Width(); ++x) {
      if (!counts(picture.At(x, y))) continue;
      // A single pixel at (3, 5) gives left 3, top 5, right 4 and bottom 6, so right - left is the
      // width without a correction.
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  }
  return box;
}

Box BoundsOfNonBlack(const Picture& picture) {
  return Bounds(picture, [](Pixel pixel) { return pixel != kBlack; });
}

class OverlayPassesTest : public PassTest {
 protected:
  /// Red on blue, over black.
  void SetLabel(const std::string& keys) {
    // A comma follows the keys, so they must hold at least one member. The blue background fills
    // the label's whole box, which lets BoundsOfNonBlack measure the box and not just the ink.
    SetPasses({Clear("BackBuffer", kBlack), Pass("DrawText", keys + R"(, "RenderTargets": ["BackBuffer"],
                                                 "Color": [1, 0, 0, 1], "BackgroundColor": [0, 0, 1, 1])")});
  }

  /// A compute pass announces `count` points, and writes the last two of 300, a line along pixel row 15.
  void SetSection(uint32_t count, const std::string& keys) {
    // The count is written into the shader's text, so it is part of the name too, and each count
    // gets files of its own.
    const std::string name = ZUN::Format("Cut%u", count);
    // The buffer is a head of four words and then three words a point: 300 points need 4 + 300 * 3
    // = 904 words, and the last two start at 4 + 298 * 3 = 898. The 1216 bytes declared below are
    // 304 words, room for 100 points, so until the buffer has grown the shader announces its count
    // and writes no point. A height of 33/64 lies (1 - 33/64) / 2 * 64 = 15.5 pixels below the top
    // of a 64 pixel picture, the centre of row 15.
    WriteComputeMaterial(name,
                         ZUN::Format(R"(
        layout(local_size_x = 1) in;
        void main() {
          words[0] = %uu;
          words[1] = 1u;
          if (words.length() < 904) return;
          float line[6] = float[](-0.5, 33.0 / 64.0, 0.0, 0.5, 33.0 / 64.0, 0.0);
          for (int i = 0; i < 6; ++i) words[898 + i] = floatBitsToUint(line[i]);
        })",
                                     count),
                         "<STRUCTURED_BUFFER><NAME>Cut</NAME><ALIGNMENT_RULES>std430</ALIGNMENT_RULES>"
                         "<MEMBER><NAME>words[]</NAME><TYPE>uint</TYPE></MEMBER>"
                         "</STRUCTURED_BUFFER>",
                         R"("InputParameters": [{"Type": "UnorderedBuffer", "Name": "Cut"}])");
    SetPasses({Pass("ComputeShader", R"("Inputs": ["Points"], "GroupSize": [1, 1, 1], "MaterialName": ")" + name + '"'),
               Pass("RenderGPUSectionProfile", keys + R"(, "RenderTargets": ["BackBuffer"], "ClearColor": [0, 0, 0, 1],
                    "ClearZ": 1, "BufferName": "Points", "Color": [0, 1, 0, 1])")},
              R"({"Name": "Points", "Type": "UnorderedBuffer", "FixedSize": 1216, "StructureByteStride": 4})");
  }

  /// Enough frames for the count to arrive, the buffer to grow, and the points to be written again.
  Picture Settle() {
    for (int i = 0; i < 4; ++i) Render();
    return Render();
  }

  static uint32_t SectionBytes() {
    // Asks the manager for the size it holds now, which follows the growth, and not for the 1216
    // of the declaration.
    return vPassResourceManager::GetDesc(ZUN::HashName("Points"))->unorderedBuffer.fixedSize;
  }
};

TEST_F(OverlayPassesTest, ALabelIsUprightAndFillsTheBoxOfItsAnchor) {
  // Position (0.5, 0.5) is pixel (100, 80), the same counted from the top or the bottom, so the
  // cases differ by their anchor alone.
  m_renderBuffer = MakeRenderBuffer(200, 160);
  // "L" is 25 + 10.24 pixels wide and 64 high.
  const struct {
    const char* anchor;
    uint32_t left, top;
  } kCases[] = {
      {"TopLeft", 100, 80}, {"BottomLeft", 100, 16}, {"TopRight", 65, 80}, {"BottomRight", 65, 16}, {"", 100, 16}};
  for (const auto& [anchor, left, top] : kCases) {
    SCOPED_TRACE(anchor);
    SetLabel(ZUN::Format(R"("Text": "L", "Scale": 1, "Position": [0.5, 0.5], "Anchor": "%s")", anchor));
    const Picture picture = Render();
    if (!*anchor) {
      EXPECT_THAT(TakeLog(), HasSubstr(R"("Anchor" "" is not a name it takes; "BottomLeft" is kept)"));
    }
    const Box box = BoundsOfNonBlack(picture);
    // With a right anchor the box starts at 100 - 35.24 = 64.76. The centre of pixel 64 lies
    // outside it, so 65 is the first column covered and 35 columns remain.
    EXPECT_THAT((std::array{box.left, box.top, box.right, box.bottom}), ElementsAre(left, top, left + 35, top + 64));

    // The threshold parts the red letter from the blue background.
    const Box ink = Bounds(picture, [](Pixel pixel) { return pixel.r > 200; });
    EXPECT_THAT(picture.At(ink.left + 1, ink.top + 1), IsAbout(kRed));
    EXPECT_THAT(picture.At(ink.right - 2, ink.bottom - 2), IsAbout(kRed));
    // An upright L leaves its top right corner empty and has ink in the top left and bottom right.
    // Any flip or mirroring would break one of the three checks.
    EXPECT_EQ(picture.At(ink.right - 2, ink.top + 1), kBlue);
  }
}

TEST_F(OverlayPassesTest, ALongLabelIsCutButAlignedByItsWholeWidth) {
  m_renderBuffer = MakeRenderBuffer(1024, 16);
  SetLabel(R"("Scale": 0.125, "Position": [1, 0], "Anchor": "BottomRight", "Text": ")" + std::string(200, 'L') + '"');
  const Box box = BoundsOfNonBlack(Render());
  constexpr double kAdvance = 35.24 / 8;
  // All 200 letters would take 200 * 4.405 = 881 pixels, so the label starts at 143 as if it were
  // whole. The 128 letters that are drawn take 564 and end near 707, well short of the anchor at
  // 1024.
  EXPECT_NEAR(box.left, 1024 - 200 * kAdvance, 1);
  EXPECT_NEAR(box.right - box.left, 128 * kAdvance, 1);

  // Without a "Text" the pass draws nothing, not even a background.
  SetLabel(R"("Scale": 1)");
  EXPECT_TRUE(Render().IsFilledWith(kBlack));
}

TEST_F(OverlayPassesTest, LettersPastAsciiTakeAWholeCellAndNothingOfTheNext) {
  m_renderBuffer = MakeRenderBuffer(256, 64);
  // Each is two bytes in UTF-8 and one glyph of the font, a whole cell wide, 64 pixels, and then 10.24 of spacing.
  SetLabel(R"("Text": "\u00e9\u00ff", "Scale": 1, "Position": [0, 0], "Anchor": "BottomLeft")");
  const Picture picture = Render();
  const Box box = BoundsOfNonBlack(picture);
  EXPECT_EQ(box.left, 0u);
  EXPECT_NEAR(box.right, 2 * 74.24, 1);
  EXPECT_GT(Bounds(picture, [](Pixel pixel) { return pixel.r > 200; }).right, 32u);
  // The gaps run from 64 to 74.24 and from 138.24 to 148.48. These columns lie just inside the
  // ends of both, where texels of a neighbouring glyph would show first.
  for (const uint32_t spacing : {65u, 73u, 139u, 147u}) {
    for (uint32_t y = 0; y < picture.Height(); ++y) ASSERT_EQ(picture.At(spacing, y), kBlue) << spacing << ", " << y;
  }
}

TEST_F(OverlayPassesTest, CharactersThatTheFontLacksAreToldAndDrawnAsQuestionMarks) {
  m_renderBuffer = MakeRenderBuffer(256, 64);
  SetLabel(R"("Text": "a?b?", "Scale": 0.5, "Position": [0, 0], "Anchor": "BottomLeft")");
  const Picture asked = Render();
  // The surrogate pair is one character and becomes one question mark, so the text equals "a?b?"
  // pixel for pixel and the log counts two characters, not three.
  SetLabel(R"("Text": "a\u20acb\ud83d\ude00", "Scale": 0.5, "Position": [0, 0], "Anchor": "BottomLeft")");
  EXPECT_EQ(Render(), asked);
  EXPECT_THAT(TakeLog(), HasSubstr("\"Text\" holds 2 characters past ISO-8859-1, for which the font has no glyph, the "
                                   "first \"\u20ac\"; each is drawn as \"?\""));
}

TEST_F(OverlayPassesTest, TextWithoutItsFontTakesNoLabel) {
  const auto text = ZUN::MakeSmartPtr<vTextureText>(handletd<vShaderOptions>{});
  EXPECT_FALSE(text->Init(0, "Lost", 800, 800, 1024, 1024));
  EXPECT_THAT(TakeLog(), HasSubstr("vTextureText::Init : unable to get font material"));
  EXPECT_FALSE(text->AddText({.text = "A"}));
  EXPECT_EQ(text->GetText(0), nullptr);
  EXPECT_FALSE(text->SetAlignment(0, vTextureText::Alignment::TopLeft));

  // A label without its atlas would sample nothing.
  const test::EngineDataCopy engineData;
  engineData.Write("textures/fontAtlas.dds", "not a texture");
  // The same object is initialised again, now with a material that exists, so this failure comes
  // from the atlas, one step later than the first.
  EXPECT_FALSE(text->Init(0, "DrawText", 800, 800, 1024, 1024));
  EXPECT_THAT(TakeLog(), HasSubstr("vTextureText::Init : unable to get font texture"));
  EXPECT_FALSE(text->AddText({.text = "A"}));
}

TEST(ProfilingLinesTest, FollowTheFlagsAndTheLoad) {
  using GPU = vPass_Profiling::GPU;
  const auto format = [](uint32_t flags, float frameTime, const std::vector<GPU>& gpus) {
    return vPass_Profiling::FormatLines(flags, frameTime, 1.5f, gpus);
  };
  // The loads lie on either side of the limit: 85 percent still reads as CPU bound, 86 as GPU
  // bound. The third GPU reports no usage at all.
  const GPU calm{"A", 64, GPU::Usage{85, 7}}, busy{"B", 64, GPU::Usage{86, 7}}, silent{"C", 64, std::nullopt};
  // A frame of 16 ms is 62.5 frames a second, cut to 0062. A frame time of zero, tested next, must
  // give 0000.
  EXPECT_THAT(format(~0u, 16, {calm}), ElementsAre("0062 FPS", "Culling Render time: 001.50 ms",
                                                   "[0] - A - GPU Load: 85, Memory Used: 7/64", "CPU bound"));
  EXPECT_THAT(format(Profiler::kDisplayFrameRate, 0, {calm}), ElementsAre("0000 FPS"));
  EXPECT_THAT(format(Profiler::kDisplayGPUUsage, 1, {busy}), ElementsAre(HasSubstr("[0] - B"), "GPU bound"));
  EXPECT_THAT(format(Profiler::kDisplayGPUUsage, 1, {silent}), ElementsAre("CPU bound"));
  // A GPU without usage gets no line, yet the next keeps its place in the list as its number. With
  // two GPUs there is no verdict on what bounds the frame.
  EXPECT_THAT(format(Profiler::kDisplayGPUUsage, 1, {silent, busy}), ElementsAre(HasSubstr("[1] - B")));
}

TEST_F(OverlayPassesTest, TheProfilingOverlayFollowsTheDisplayFlagsFromFrameToFrame) {
  m_renderBuffer = MakeRenderBuffer(1000, 400);
  SetPasses({Pass("Profiling", R"("RenderTargets": ["BackBuffer"], "ClearColor": [0, 0, 0, 1])")});
  // The flags are set on the profiler's shared instance, so they hold until the next call; the
  // last one here clears them.
  const auto show = [this](uint32_t flags) {
    Profiler::GetInstance()->SetDisplayFlags(flags);
    return Render();
  };
  const Box rate = BoundsOfNonBlack(show(Profiler::kDisplayFrameRate));
  EXPECT_GT(rate.right, 980u);
  EXPECT_LE(rate.bottom, 45u);
  // The text is aligned to the right edge, so a longer line shows by starting further left.
  EXPECT_LT(BoundsOfNonBlack(show(Profiler::kDisplayCullingRenderTime)).left, rate.left - 200);

  const Picture all = show(~0u);
  EXPECT_GT(all.Count(kYellow), 0u);
  // Four lines, 28 pixels apart, put the last one three steps below the frame rate.
  EXPECT_NEAR(BoundsOfNonBlack(all).bottom, 3 * 28 + rate.bottom, 2);
  EXPECT_TRUE(show(0).IsFilledWith(kBlack));
}

TEST_F(OverlayPassesTest, ASectionBufferGrowsUntilItsLinesAppear) {
  SetSection(300, R"("NbMaxPts": 100)");
  const Picture picture = Settle();
  // Room for 100 points doubles twice to 400, the first size that holds 300: 400 * 12 + 16 = 4816
  // bytes.
  EXPECT_EQ(SectionBytes(), 4816u);
  EXPECT_EQ(picture.At(32, 15), kGreen);
  // From -0.5 to 0.5 in clip space is half of the 64 pixel width.
  EXPECT_NEAR(picture.Count(kGreen), 32, 1);

  // Once no pass system declares the buffer, one frame is enough for the grown one to be given up.
  SetPasses({Clear("BackBuffer", kBlack)});
  RunFrame();
  EXPECT_FALSE(vPassResourceManager::IsDeclared(ZUN::HashName("Points")));
}

TEST_F(OverlayPassesTest, ASectionWithoutCapacityGrowsFromOneAndWithoutCameraDrawsNothing) {
  SetSection(300, R"("CameraIndex": 7)");
  EXPECT_TRUE(Settle().IsFilledWith(kBlack));
  // Without "NbMaxPts" the capacity starts at 1, whatever the declared size holds, and doubles to
  // 512, the first power of two above 300. The missing camera stops the drawing but not the
  // growth.
  EXPECT_EQ(SectionBytes(), 512u * 12 + 16);
  EXPECT_THAT(TakeLog(), HasSubstr("no camera 7"));
}

TEST_F(OverlayPassesTest, ASectionSurvivesAHugeCountAndAMissingBuffer) {
  SetSection(UINT32_MAX, R"("CameraIndex": 7)");
  Settle();
  // That many points of 12 bytes need far more than a 32-bit size can express, so the buffer has
  // to keep its declared size.
  EXPECT_EQ(SectionBytes(), 1216u);
  TakeLog();

  // SetSection adds its own "BufferName" behind the keys, so the pass holds the member twice. The
  // log below shows that the first one counts.
  SetSection(2, R"("BufferName": "Lost")");
  EXPECT_TRUE(Render().IsFilledWith(kBlack));
  EXPECT_THAT(TakeLog(), HasSubstr("uses the undeclared resource Lost"));
}

}  // namespace
