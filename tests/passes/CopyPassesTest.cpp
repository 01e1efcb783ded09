/*
 * Checks the passes that clear, copy, resolve, build mips and fill buffers by rendering small
 * frames and reading pixels or words back. A test describes its passes and resources as JSON
 * fragments, runs a frame, and compares the back buffer or a named target with the expected
 * colours. Many tests work with four coloured quadrants, listed as top left, top right, bottom
 * left and bottom right, so a shift or a flip shows in the order. Passes run in the order they are
 * listed, and several expectations rest on a later pass covering an earlier one.
 */
#include <bit>

#include "PassTest.h"

namespace {

using namespace test;
using namespace test::pixels;
using testing::Each;
using testing::ElementsAre;

using CopyPassesTest = PassTest;

TEST_F(CopyPassesTest, TheSkipMaskDecidesWhichClearShows) {
  SetPasses({Clear("BackBuffer", kRed), Clear("BackBuffer", kGreen, R"("SkipFlag": 3)")});
  EXPECT_TRUE(Render().IsFilledWith(kGreen));
  // Skip flags count from one while the mask's bits count from zero, so bit 2 turns off the pass
  // with flag 3 and the red below it shows.
  m_options.skipMask.set(2);
  EXPECT_TRUE(Render().IsFilledWith(kRed));
}

TEST_F(CopyPassesTest, ClearDecodesAnSRGBColourButNotItsAlpha) {
  SetPasses({Pass("Clear", R"("RenderTargets": ["BackBuffer"], "ClearColor": [0.5, 1, 0, 0.5], "ColorMode": "SRGB")")});
  // Had the alpha been decoded as well, it would be 54 like the red, not 127.
  EXPECT_TRUE(Render().IsFilledWith({54, 255, 0, 127}));  // 0.5 decodes to 0.214
}

TEST_F(CopyPassesTest, ClearReachesOneSliceARangeOrAll) {
  // Slice -1 clears all four slices red, then two slices from 1 on turn green, and slice 2 turns
  // blue last. That leaves red, green, blue, red.
  SetPasses({Clear("Array", kRed, R"("Slice": -1)"), Clear("Array", kGreen, R"("Slice": 1, "MultiviewSliceCount": 2)"),
             Clear("Array", kBlue, R"("Slice": 2)")},
            Target("Array", R"("Depth": 4)"));
  RunFrame();
  const Pixel kExpected[] = {kRed, kGreen, kBlue, kRed};
  for (uint16_t slice = 0; slice < 4; ++slice) EXPECT_TRUE(ReadTarget("Array", slice).IsFilledWith(kExpected[slice]));
}

TEST_F(CopyPassesTest, AClearedDepthTargetHidesWhatLiesBehindIt) {
  AddQuad(FlatMaterial(kGreen), {.right = 0, .z = 0.5});
  AddQuad(FlatMaterial(kRed), {.left = 0, .z = -0.5});
  // A larger z is nearer to the camera here. The clear leaves a depth of 0.5, which the green quad
  // on the left just meets, while the red one on the right lies behind it. The scene pass asks for
  // no clear of its own, so it draws against these values.
  SetPasses(
      {Clear("Color", kBlack, R"("DepthTargets": ["Depth"], "ClearZ": 0.5)"),
       Pass("RenderSceneGraph", R"("RenderTargets": ["Color"], "DepthStencilTarget": "Depth", "Filters": ["A"])")},
      Target("Color") + "," + Target("Depth", R"("Format": "D32_FLOAT")"));
  RunFrame();
  EXPECT_THAT(Quadrants(ReadTarget("Color")), ElementsAre(kGreen, kBlack, kGreen, kBlack));
}

TEST_F(CopyPassesTest, AScissoredClearLeavesNoStateBehind) {
  // Ten identical clears in a row, each limited to 8 by 8 pixels, which makes the 64 red pixels
  // counted below.
  std::vector<std::string> passes(
      10, Clear("BackBuffer", kRed, R"("Viewport": [0, 0, 8, 8, 0, 1], "Scissor": [0, 0, 8, 8])"));
  SetPasses(passes);
  EXPECT_EQ(Render().Count(kRed), 64u);

  // This pass names no viewport or scissor, so it fills the whole frame only if those of the
  // clears before it are gone.
  passes.push_back(Pass("RenderFullscreen", R"("RenderTargets": ["BackBuffer"], "ClearZ": 1, "MaterialName": "Fill")"));
  SetPasses(passes);
  EXPECT_TRUE(Render().IsFilledWith(kWhite));
}

TEST_F(CopyPassesTest, BlitCopiesZonesUpright) {
  // Zones are left, top, right and bottom in pixels of a 64 by 64 image, and the source zone is
  // stretched over the destination zone. In the fourth case the values left out fall back to the
  // full image, so the right half is taken. In the last, top and bottom are swapped, which flips
  // the picture.
  const struct {
    const char* keys;
    std::vector<Pixel> expected;
  } kCases[] = {
      {R"("IsCopy": true)", {kRed, kGreen, kBlue, kYellow}},
      {R"("SrcZone": [32, 0, 64, 32])", {kGreen, kGreen, kGreen, kGreen}},
      {R"("SrcZone": [0, 32, 32, 64], "DstZone": [32, 0, 64, 32])", {kBlack, kBlue, kBlack, kBlack}},
      {R"("SrcZone": [32])", {kGreen, kGreen, kYellow, kYellow}},
      {R"("DstZone": [0, 64, 64, 0])", {kBlue, kYellow, kRed, kGreen}},
  };
  for (const auto& [keys, expected] : kCases) {
    // The black clear makes the pixels outside the destination zone visible as such.
    SetPasses({PaintQuadrants("Source"), Clear("BackBuffer", kBlack),
               Pass("Blit", std::string(R"("Src": "Source", "Dst": "BackBuffer", )") + keys)},
              Target("Source"));
    EXPECT_EQ(Quadrants(Render()), expected) << keys;
  }
}

TEST_F(CopyPassesTest, BlitScalesTheBackBufferIntoASlice) {
  // Small is 16 by 32 pixels with two slices, so the picture shrinks differently in each
  // direction.
  SetPasses({PaintQuadrants("BackBuffer"), Pass("Blit", R"("Src": "BackBuffer", "Dst": "Small", "DstSlice": 1)")},
            Target("Small", R"("Width": 0.25, "Height": 0.5, "Depth": 2)"));
  RunFrame();
  EXPECT_THAT(Quadrants(ReadTarget("Small", 1)), ElementsAre(kRed, kGreen, kBlue, kYellow));
  // Nothing writes to slice 0, so it must still hold the zeros a new target starts with.
  EXPECT_TRUE(ReadTarget("Small", 0).IsFilledWith({0, 0, 0, 0}));
}

TEST_F(CopyPassesTest, ResolveAveragesFourSamples) {
  // The quad's edge runs through the middle of column 32, and so covers two of its samples.
  AddQuad(FlatMaterial(kWhite), {.right = 1.0f / kSize});
  SetPasses({Pass("RenderSceneGraph", R"("RenderTargets": ["Samples"], "ClearColor": [0, 0, 0, 1], "Filters": ["A"])"),
             Pass("Resolve", R"("Src": "Samples", "Dst": "Plain")"),
             Pass("Resolve", R"("Src": "Samples", "Dst": "BackBuffer")")},
            Target("Samples", R"("SampleCount": 4)") + "," + Target("Plain"));
  const Picture picture = Render();
  EXPECT_EQ(picture.At(31, 10), kWhite);
  EXPECT_THAT(picture.At(32, 10), IsAbout({128, 128, 128}));
  EXPECT_EQ(picture.At(33, 10), kBlack);
  // Both resolves read the same samples, so a plain target and the back buffer must end up equal.
  EXPECT_EQ(ReadTarget("Plain"), picture);
}

TEST_F(CopyPassesTest, GenerateMipsBuildsTheWholeChain) {
  SetPasses({PaintQuadrants("Chain"), Pass("GenerateMips", R"("Texture": "Chain")")},
            Target("Chain", R"("MipLevels": 2)"));
  RunFrame();
  // Level 5 of a 64-pixel chain is 2 by 2 and still shows the four colours. The chain goes down to
  // a single pixel, although MipLevels says 2.
  EXPECT_THAT(ReadTarget("Chain", 0, 5).Pixels(), ElementsAre(kRed, kGreen, kBlue, kYellow));
  // The mean of the four colours: red and green are each full in two of four, which gives 127.5,
  // and blue in one, which gives 63.75.
  EXPECT_THAT(ReadTarget("Chain", 0, 6).Pixels(), ElementsAre(IsAbout({128, 128, 64})));
}

TEST_F(CopyPassesTest, ClearBufferFillsABufferOrWritesOneWord) {
  // An offset of -1 fills the whole buffer, no offset means the first word, and other offsets
  // count in bytes, so 8 is the third word. Without a type the value is an integer, and -2 reads
  // back as 0xFFFFFFFE.
  SetPasses({Pass("ClearBuffer", R"("Buffer": "Words", "Type": "UInt", "Value": 7, "Offset": -1)"),
             Pass("ClearBuffer", R"("Buffer": "Words", "Value": -2)"),
             Pass("ClearBuffer", R"("Buffer": "Words", "Type": "Float", "Value": 1.5, "Offset": 8)"),
             Pass("ClearBuffer", R"("Buffer": "Texels", "Value": 9, "Offset": -1)"),
             Pass("MemoryBarrier", R"("Barrier": ["BufferUpdate", "Nonsense"])")},
            R"({"Name": "Words", "Type": "UnorderedBuffer", "FixedSize": 16, "StructureByteStride": 4},
               {"Name": "Texels", "Type": "TextureBuffer", "Size": 32})");
  RunFrame();
  // An unknown barrier name is reported, and the frame goes on.
  EXPECT_THAT(TakeLog(), testing::HasSubstr(R"("Barrier" "Nonsense" is not a barrier)"));
  EXPECT_THAT(ReadWords("Words", 4), ElementsAre(0xFFFFFFFE, 7, std::bit_cast<uint32_t>(1.5f), 7));
  EXPECT_THAT(ReadWords("Texels", 8), Each(9));
}

TEST_F(CopyPassesTest, ABarrierBetweenTwoPassesIntoOneTargetKeepsWhatTheFirstDrew) {
  AddQuad(FlatMaterial(kRed), kLeftHalf);
  AddQuad(FlatMaterial(kGreen), kRightHalf, kFilterB);
  // Both passes draw into the same target, so the red half survives only if the second pass keeps
  // what is there instead of clearing it.
  SetPasses({ScenePass(), Pass("MemoryBarrier", R"("Barrier": ["Uniform", "Framebuffer"])"),
             ScenePass(R"("Filters": ["B"])", false)});
  // The second frame repeats the first, now starting from the state the first one left.
  for (int frame = 0; frame < 2; ++frame) EXPECT_THAT(Quadrants(Render()), ElementsAre(kRed, kGreen, kRed, kGreen));
}

TEST_F(CopyPassesTest, PassesWithMissingResourcesLeaveTheRestOfTheFrameRight) {
  // Every pass after the green clear either names the resource Lost, which is not declared, or has
  // no keys at all. One that fell back to the back buffer would spoil the green.
  SetPasses({Clear("BackBuffer", kGreen), Clear("Lost", kRed), Pass("Blit", R"("Src": "Lost", "Dst": "BackBuffer")"),
             Pass("Resolve", R"("Src": "Lost", "Dst": "BackBuffer")"), Pass("GenerateMips", R"("Texture": "Lost")"),
             Pass("ClearBuffer", R"("Buffer": "Lost")"), Pass("Blit", ""), Pass("RenderSceneGraph", ""),
             Pass("RenderSceneGraph", R"("RenderTargets": ["Lost"], "ClearColor": [1, 0, 0, 1], "Filters": ["A"])")});
  AddQuad(FlatMaterial(kRed));
  EXPECT_TRUE(Render().IsFilledWith(kGreen));
  EXPECT_THAT(TakeLog(), testing::HasSubstr("uses the undeclared resource Lost"));
}

}  // namespace
