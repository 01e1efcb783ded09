// Semantics as shaders receive them, through constant-buffer files.

#include <array>

#include "support/EngineTest.h"

namespace {

using namespace test;

class SemanticDrawingTest : public EngineTest {
 protected:
  /// The colour that a vec4 expression gives, in units of 1/255, in a fragment stage that sees `buffer`.
  Pixel Show(const std::string& buffer, const std::string& expression) {
    // Dividing by 255 makes the value n arrive as the 8-bit channel value n, so whole numbers up
    // to 255 can be read back exactly.
    WriteEffect("Show", {.fragment = "color = " + expression + " / 255.0;",
                         .declarations = "<CONSTANT_BUFFER><NAME>" + buffer +
                                         "</NAME><STAGES>FragmentStage</STAGES></CONSTANT_BUFFER>"});
    AddQuad(MakeMaterial("Show"));
    return Render().Centre();
  }
};

TEST_F(SemanticDrawingTest, TheStereoBufferSpellsOutBothEyeRecords) {
  // Each vec4 of the block holds its own position.
  std::array<ZUN::vVec4f, 1664 / sizeof(ZUN::vVec4f)> block;
  // 1664 bytes make 104 vectors of 16 bytes, so the largest value is 103 and still fits a colour
  // channel.
  for (size_t i = 0; i < block.size(); ++i) block[i].x = static_cast<float>(i);
  // The options keep a pointer into the local block, which therefore has to outlive the render
  // inside Show.
  m_options.singlePassStereo = reinterpret_cast<vSinglePassStereoCB*>(block.data());
  m_options.stereoMode = vRenderingOptions::kSinglePassStereo;

  // The expected values are byte offsets divided by 16. The second eye's record starts at byte
  // 832, so its view matrix shows 52 and its near rectangle, 800 bytes further on, shows 102.
  EXPECT_EQ(Show("StereoConstants",
                 "vec4(Stereo.Eyes[0].ProjMatrix[0].x, Stereo.Eyes[0].WorldPosHigh.x,"
                 "     Stereo.Eyes[1].ViewMatrix[0].x, Stereo.Eyes[1].NearRectangle.x)"),
            (Pixel{384 / 16, 704 / 16, 832 / 16, (832 + 800) / 16}));
}

TEST_F(SemanticDrawingTest, MoreLightsThanTheArrayHoldsLeaveItsNeighboursAlone) {
  // Channels has room for two values and lies between two other uniforms. A third light's value
  // would run on into Next.
  m_files.Write("ChannelConstants.xml", R"(<CONSTANT_BUFFER xmlns="urn:qova0"><NAME>Lit</NAME>
    <UNIFORM><NAME>Size</NAME><TYPE>float2</TYPE><SEMANTIC>ScreenSize</SEMANTIC></UNIFORM>
    <UNIFORM><NAME>Channels</NAME><TYPE>int</TYPE><ARRAY_SIZE>2</ARRAY_SIZE><SEMANTIC>Point.Channels</SEMANTIC></UNIFORM>
    <UNIFORM><NAME>Next</NAME><TYPE>int</TYPE><ARRAY_SIZE>2</ARRAY_SIZE><SEMANTIC>Spot.Channels</SEMANTIC></UNIFORM>
  </CONSTANT_BUFFER>)");
  for (uint32_t channels = 10; channels < 20; ++channels) {
    m_options.lightList0.Append(ZUN::MakeSmartPtr<vLight>());
    m_options.lightList0.Last()->SetLightedChannels(channels);
  }

  // Ten lights offer 10 to 19, and the first two are kept. No spot light exists, so Next stays 0,
  // and the size before the array is intact.
  EXPECT_EQ(Show("ChannelConstants", "vec4(Lit.Channels[0], Lit.Channels[1], Lit.Next[0], Lit.Size.x)"),
            (Pixel{10, 11, 0, kSize}));
}

}  // namespace
