/*
 * Checks fixed-function state by drawing flat quads into tiny targets and reading the pixels or
 * the depth back. Each measurement starts with a clear, so nothing is left over from the one
 * before. The tables of expected results are indexed by the numeric value of the enum under test,
 * so their order must follow that of the enum.
 */
#include "graphics/Drawing.h"

using namespace test;
using namespace test::pixels;

namespace {

using FixedFunctionTest = Drawing;

TEST_F(FixedFunctionTest, DepthFunctionsPassWhatTheirNamesSay) {
  // By function: whether a nearer, an equal and a farther fragment pass.
  const std::string expected[] = {"...", ".#.", "#.#", "#..", "##.", "..#", ".##", "###"};
  // Three pixels across, one for each of the nearer, equal and farther fragments.
  const Target target = MakeTarget(3);
  const State black = Fill(kBlack);
  const State white = Fill(kWhite);
  for (uint32_t function = 0; function < std::size(expected); ++function) {
    auto desc = vDepthStencilState::Desc::Default();
    desc.depthFunc = static_cast<vCompareFunc>(function);
    const State state = Using(desc);
    Clear({target.state}, {});
    // Lays down the depth to compare with, at z = 0, and the black that stays wherever a white
    // fragment is rejected.
    DrawStrip({target.state, black});
    for (int column = 0; column < 3; ++column) {
      // Each quad is one pixel wide. Column 0 spans x from -1 to -1/3 at z = -0.5, column 1 lies
      // at z = 0 and column 2 at z = 0.5.
      DrawStrip({target.state, white, state},
                Quad(column / 1.5f - 1, -1, (column + 1) / 1.5f - 1, 1, (column - 1) * 0.5f));
    }
    const Picture picture = Grab(target.frameBuffer);
    std::string passed;
    for (uint32_t x = 0; x < 3; ++x) passed += picture.At(x, 1) == kWhite ? '#' : '.';
    EXPECT_EQ(passed, expected[function]) << function;
  }
}

TEST_F(FixedFunctionTest, BlendFactorsAndLogicOperationsAreWhatTheirNamesSay) {
  const Target target = MakeTarget(1);
  const State source = Fill({204, 0, 0, 102});
  const auto redAfter = [&](const vBlendState::RenderTarget& record) {
    vBlendState::Desc desc = {.renderTargets = {record}, .renderTargetCount = 1};
    // The target must end up holding red 170 and alpha 51, which are the 2/3 and 0.2 that the
    // factor table counts on and the `d` of the logic operations.
    Clear({target.state}, {170.5f / 255, 0, 0, 51.5f / 255});
    DrawStrip({target.state, source, Using(desc)});
    return Grab(target.frameBuffer).Centre().r;
  };

  // From "Zero" to "OneMinusConstFactor".
  const float factors[] = {0, 1, 0.8f, 0.2f, 0.4f, 0.6f, 2 / 3.f, 1 / 3.f, 0.2f, 0.8f, 1, 0};
  for (uint32_t factor = 0; factor < std::size(factors); ++factor) {
    const vBlendState::RenderTarget record = {
        .colorWriteMask = vBlendState::WriteAll, .blendEnable = true, .colorSrcFactor = vBlendState::Factor{factor}};
    // No destination term is expected, so the record's default destination factor has to add
    // nothing. Factor 6, for example, gives 204 * 2/3 = 136; the tolerance takes up rounding.
    EXPECT_NEAR(redAfter(record), 204 * factors[factor], 2) << factor;
  }

  // In binary these are 11001100 and 10101010, so every pairing of a source bit with a destination
  // bit occurs.
  constexpr int s = 204, d = 170;
  const int results[] = {0,     ~0,       s,     ~s,       d,      ~d,     s & d, ~(s & d),
                         s | d, ~(s | d), s ^ d, ~(s ^ d), s & ~d, s | ~d, ~s | d};
  for (uint32_t op = 0; op < std::size(results); ++op) {
    const vBlendState::RenderTarget record = {
        .colorWriteMask = vBlendState::WriteAll, .logicOpEnable = true, .logicOp = vBlendState::LogicOp{op}};
    // The mask cuts the int back to one byte: ~s is -205, which becomes 51.
    EXPECT_EQ(redAfter(record), results[op] & 0xFF) << op;
  }
}

TEST_F(FixedFunctionTest, AStencilMaskKeepsLaterDrawsOut) {
  const Target target = MakeTarget(4);
  auto tag = vDepthStencilState::Desc::Default();
  tag.depthTest = false;
  tag.stencilTest = true;
  tag.stencilRef = 3;
  // Copied before passOp is set, so the second draw tests against the same reference but does not
  // replace it.
  auto untagged = tag;
  tag.frontFace.passOp = vDepthStencilState::StencilOp::Replace;
  untagged.frontFace.func = vCompareFunc::NotEqual;

  Clear({target.state}, {});
  // Covers the left one of four columns and writes 3 there. The full quad that follows passes only
  // where the stencil is not 3, which leaves it 12 of the 16 pixels.
  DrawStrip({target.state, Fill(kRed), Using(tag)}, Quad(-1, -1, -0.5f, 1));
  DrawStrip({target.state, Fill(kGreen), Using(untagged)});
  const Picture picture = Grab(target.frameBuffer);
  EXPECT_EQ(picture.Count(kRed), 4u);
  EXPECT_EQ(picture.Count(kGreen), 12u);
}

TEST_F(FixedFunctionTest, DepthIsClampedUnlessClippedAndTakesItsBias) {
  const Target target = MakeTarget(1);
  const State white = Fill(kWhite);
  const auto depthAfter = [&](const vRasterizerState::Desc& desc, float z) {
    Clear({target.state}, {});
    DrawStrip({target.state, white, Using(desc)}, Quad(-1, -1, 1, 1, z));
    return ReadTexture<float>(target.depth, 1)[0];
  };

  auto desc = vRasterizerState::Desc::Default();
  // Depth is (z + 1) / 2, so z = -2 gives -0.5, which is clamped to 0.
  EXPECT_EQ(depthAfter(desc, -2), 0);
  desc.depthClip = true;
  // The quad is now clipped away, and the 1 is the cleared depth.
  EXPECT_EQ(depthAfter(desc, -2), 1);
  EXPECT_EQ(depthAfter(desc, -0.5f), 0.25f);
  desc.depthBias = 1000;
  // Only the direction is checked, because the size of a bias unit in a floating-point depth
  // buffer depends on the depth itself.
  EXPECT_GT(depthAfter(desc, -0.5f), 0.25f);
}

}  // namespace
