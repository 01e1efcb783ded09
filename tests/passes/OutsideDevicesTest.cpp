/*
 * Runs passes that talk to devices outside the renderer, with simulated devices connected in their
 * place that record what reaches them. The upscaling tests feed a small picture through the driver
 * and check both the enlarged target and the recorded command. The display test compares a whole
 * log of events, so their order counts as much as their content. In both cases the device is
 * connected before the passes that need it are set.
 */
#include <gmock/gmock.h>

#include "PassTest.h"
#include "graphics/simulated/vSimulatedDisplaySystem.h"
#include "graphics/simulated/vSimulatedUpscaler.h"

namespace {

using namespace test::pixels;
using testing::ElementsAre;

class UpscalingPass : public test::PassTest {
 protected:
  // Members are initialised before this body runs, so the driver exists by the time it is
  // connected.
  UpscalingPass() { vUpscalerDriver::Connect(m_driver); }

  /// Four colours at 64 by 64, upscaled into "Large".
  void UsePass(const std::string& keys) {
    // The caller's keys come first and must end in a comma unless they are empty. A key given
    // there takes precedence over the same one below, which is how a test swaps a map for one that
    // does not exist. The odd heights 63 and 127 would expose a width used as a height.
    SetPasses({PaintQuadrants("Small"), Pass("ExecDLSS", keys + R"("InputColorMap": "Small", "InputDepthMap": "Depth",
                   "InputMotionVectorMap": "Motion", "InputPrevUpscaledMap": "Previous", "InputExposureMap": "Exposure",
                   "OutputUpscaledMap": "Large", "InputWidth": 64, "InputHeight": 63, "OutputWidth": 128,
                   "OutputHeight": 127, "PerfMode": 2, "ExtraSharpenVal": 0.25)")},
              Target("Small") + "," + Target("Depth", R"("Format": "D32_FLOAT")") + "," + Target("Motion") + "," +
                  Target("Exposure") + "," + Target("Previous", R"("Width": 2, "Height": 2)") + "," +
                  Target("Large", R"("Width": 2, "Height": 2)"));
  }
  // Call this after a frame has created the upscaler: with none in the map there would be no
  // element to refer to.
  const vSimulatedUpscaler::Upscaler& TheUpscaler() const {
    EXPECT_EQ(m_driver->GetUpscalers().size(), 1);
    return m_driver->GetUpscalers().begin()->second;
  }

  const std::shared_ptr<vSimulatedUpscaler> m_driver = std::make_shared<vSimulatedUpscaler>();
};

TEST_F(UpscalingPass, ThePictureArrivesUprightAndFiltered) {
  UsePass("");
  m_options.upscalerParams = {0.5, -0.5};
  m_options.upscalerFlag = 1;
  RunFrame();
  const test::Picture large = ReadTarget("Large");
  ASSERT_EQ(large.Width(), 128);
  EXPECT_THAT(Quadrants(large), ElementsAre(kRed, kGreen, kBlue, kYellow));
  // The middle of column 63 falls at 63.5 / 2 = 31.75 in the source, between the red texel at 31.5
  // and the green one at 32.5. A quarter of green gives 255 * 0.75 = 191 and 255 * 0.25 = 64.
  EXPECT_THAT(large.At(63, 10), test::IsAbout({191, 64, 0}));

  EXPECT_EQ(TheUpscaler().desc, (vDLSS::Desc{64, 63, 128, 127, 2}));
  const vCommandData_EvalDLSS command = TheUpscaler().lastCommand.value();
  EXPECT_THAT(command.parameters, ElementsAre(0.5f, -0.5f));
  EXPECT_EQ(command.extraSharpen, 0.25f);
  EXPECT_EQ(command.flag, 1);
  // The exposure map is named in the pass, but without IsHDR it is not handed on.
  EXPECT_FALSE(command.exposure);
}

TEST_F(UpscalingPass, TakesTheExposureForHDRAndNeedsEveryOtherMap) {
  UsePass(R"("IsHDR": true,)");
  RunFrame();
  EXPECT_TRUE(TheUpscaler().lastCommand.value().exposure);

  UsePass(R"("InputPrevUpscaledMap": "Absent",)");
  RunFrame();
  TakeLog();
  // The frame must also get by without options, from which the upscaler's parameters and flag
  // would come.
  m_request.options = nullptr;
  RunFrame();
  TakeLog();
  // With one map absent the pass sends no command at all, not one with a gap in it.
  EXPECT_FALSE(m_driver->GetUpscalers().rbegin()->second.lastCommand);
}

using TechVizPass = test::PassTest;

TEST_F(TechVizPass, MarkersAndTheMainCameraArriveInOrderAndAreNeverSkipped) {
  const auto display = std::make_shared<vSimulatedDisplaySystem>();
  vTechViz::Connect(display);
  vCamera& camera = AddCamera();
  camera.SetViewMatrix(ZUN::vMatrix44d::Translation({1, 2, 3}));
  AddQuad(FlatMaterial(kRed));
  SetPasses({Pass("TechViz", R"("Type": "BeginMainViewpoint", "CameraIndex": 1, "SkipFlag": 1)"), ScenePass(),
             Pass("TechViz", R"("Type": "EndMainViewpoint")"), Pass("TechViz", R"("Type": "Misspelt")"),
             Pass("TechViz", R"("Type": "BeginMainViewpoint", "CameraIndex": 2)")});
  // The misspelt name is reported when the passes are set, before any frame has run.
  EXPECT_THAT(TakeLog(), testing::HasSubstr(R"("Type" "Misspelt" is not a name it takes)"));
  // All skip flags are set, and the first marker carries one. It must arrive all the same, or its
  // end marker would stand alone.
  m_options.skipMask.set();
  EXPECT_TRUE(display->IsInitialized());
  EXPECT_TRUE(Render().IsFilledWith(kRed));

  using Type = vTechVizUtils::InfoType;
  // The camera follows its marker, converted to floats. The misspelt type falls back to
  // BeginViewpoint, and the last marker comes without a camera because there is no camera 2.
  const std::vector<vSimulatedDisplaySystem::Event> expected = {
      vTechVizUtils::_Convert(Type::BeginMainViewpoint),
      vSimulatedDisplaySystem::Camera{ZUN::vMatrix44f(camera.GetViewMatrix()), ZUN::vMatrix44f(camera.GetProjMatrix())},
      vTechVizUtils::_Convert(Type::EndMainViewpoint), vTechVizUtils::_Convert(Type::BeginViewpoint),
      vTechVizUtils::_Convert(Type::BeginMainViewpoint)};
  EXPECT_EQ(display->TakeLog(), expected);
}

}  // namespace
