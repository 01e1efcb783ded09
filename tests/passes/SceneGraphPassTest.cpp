/*
 * Draws small scenes through RenderSceneGraph passes and checks the pixels, the log or the
 * profiler afterwards. A test adds quads under filter bits, describes its passes and targets as
 * JSON, runs a frame and compares colours, often by quadrant. Nodes stay in the scene when a later
 * SetPasses replaces the passes, so one test can draw the same scene in several ways.
 */
#include <fstream>
#include <sstream>

#include "PassTest.h"
#include "graphics/vGraphicsDebugTools.h"
#include "kernel/vProfilerManager.h"
#include "support/Paths.h"

namespace {

using namespace test;
using namespace test::pixels;
using testing::ElementsAre;
using testing::HasSubstr;

using SceneGraphPassTest = PassTest;

TEST_F(SceneGraphPassTest, TheExampleOfTheDocumentationRenders) {
  std::stringstream stream;
  stream << std::ifstream(DataDir() / "../docs/pass-systems.md").rdbuf();
  const std::string text = stream.str();
  size_t end = 0;
  // `end` carries the position from call to call: each search starts at the last closing fence and
  // so moves on to the next json block. The document must therefore hold the filters, the resource
  // set and the layers in the order in which they are read below.
  const auto nextDocument = [&] {
    const size_t start = text.find('{', text.find("```json", end));
    end = text.find("```", start);
    return text.substr(start, end - start);
  };
  vPassSystemDesc desc;
  vPassSystemDesc::ReadFiltersFromBuffer(desc, nextDocument().c_str());
  vPassSystemDesc::ReadResourceSetFromBuffer(desc, nextDocument().c_str());
  vPassSystemDesc::ReadLayersConfigFromBuffer(desc, nextDocument().c_str());
  m_request.passSystemRuntime->Update(desc, m_renderBuffer);

  // The quads overlap in the top left quadrant, where red must win. Quadrants lists top left, top
  // right, bottom left and bottom right, so blue is what shows where neither quad lies.
  AddQuad(FlatMaterial(kRed), {.right = 0}, kFilterA);
  AddQuad(FlatMaterial(kGreen), {.bottom = 0, .z = -0.5}, kFilterB);
  EXPECT_THAT(Quadrants(Render()), ElementsAre(kRed, kGreen, kRed, kBlue));
}

TEST_F(SceneGraphPassTest, EachTargetShowsOnlyTheNodesOfItsFilters) {
  AddQuad(FlatMaterial(kRed), kLeftHalf, kFilterA);
  AddQuad(FlatMaterial(kGreen), kRightHalf, kFilterB | kFilterC);
  const auto pass = [](const std::string& target, const std::string& keys) {
    return Pass("RenderSceneGraph", R"("ClearColor": [0, 0, 0, 1], "RenderTargets": [")" + target + "\"], " + keys);
  };
  // One of "Filters" is enough to let a node in, but it also needs "RequiredFilters". The red quad
  // has A and lacks C, so "Second" leaves it out; the green one gets in by B and C together.
  SetPasses(
      {pass("First", R"("Filters": ["A"])"), pass("Second", R"("Filters": ["A", "B"], "RequiredFilters": ["C"])")},
      Target("First") + "," + Target("Second"));
  RunFrame();
  EXPECT_THAT(Quadrants(ReadTarget("First")), ElementsAre(kRed, kBlack, kRed, kBlack));
  EXPECT_THAT(Quadrants(ReadTarget("Second")), ElementsAre(kBlack, kGreen, kBlack, kGreen));
}

TEST_F(SceneGraphPassTest, ViewportAndScissorPlaceThePicture) {
  AddQuad(FlatMaterial(kRed), kRightHalf);
  // The viewport squeezes the picture into the left 32 columns, so the right half quad covers
  // columns 16 to 31, and the scissor keeps the top 16 rows of it. The clear obeys the scissor but
  // not the viewport: black fills the other 48 of 64 columns in those rows.
  SetPasses({Clear("BackBuffer", kBlue),
             ScenePass(R"("Filters": ["A"], "Viewport": [0, 0, 32, 64, 0, 1], "Scissor": [0, 0, 64, 16])")});
  const Picture picture = Render();
  EXPECT_EQ(picture.At(16, 0), kRed);
  EXPECT_EQ(picture.Count(kRed), 16u * 16);
  EXPECT_EQ(picture.Count(kBlack), 48u * 16);
}

TEST_F(SceneGraphPassTest, PassStatesBlendOverTheMaterialsOwn) {
  AddQuad(FlatMaterial({100, 0, 50}));
  // The second pass adds the same quad to what the first one left, which doubles 100 to 200 and 50
  // to 100.
  SetPasses({ScenePass(), ScenePass(R"("Filters": ["A"], )" + AdditivePassStates(), false)});
  EXPECT_THAT(Render().Centre(), IsAbout({200, 0, 100}));

  // With a technique that cannot be found, the quad is still drawn once, with the material's own
  // states.
  SetPasses({ScenePass(R"("Filters": ["A"], "PassStates": {"Effect": "States", "Technique": "Subtract"})")});
  EXPECT_THAT(Render().Centre(), IsAbout({100, 0, 50}));
  EXPECT_THAT(TakeLog(), HasSubstr("unable to find technique Subtract in effect States"));
}

TEST_F(SceneGraphPassTest, LineWidthNeedsARasterizerStateToModify) {
  vPrimitive* line = MakeTriangles({{-1, 0.01f, 0}, {1, 0.01f, 0}, {1, 1, 0}});
  line->SetTopology(vGeometryTopology::Lines);
  line->SetPrimitiveCount(2);
  line->Prepare(true);
  AddNode(MakeGeometry(FlatMaterial(kRed), {line}));

  // The line spans the full width, one pixel per column. Without pass states the width of 3 has no
  // effect; with them it gives three rows.
  SetPasses({ScenePass(R"("Filters": ["A"], "LineWidth": 3)")});
  EXPECT_EQ(Render().Count(kRed), kSize);
  SetPasses({ScenePass(R"("Filters": ["A"], "LineWidth": 3, )" + AdditivePassStates())});
  EXPECT_EQ(Render().Count(kRed), 3 * kSize);
}

TEST_F(SceneGraphPassTest, ABoundResourceAndThePassOptionsReachEveryMaterial) {
  WriteEffect("Projected",
              {.fragment = "color = texture(Projector, uv);\n#if Swap == 2\ncolor = color.bgra;\n#endif",
               .declarations = "<SAMPLER><NAME>Projector</NAME><SAMPLER_TYPE>sampler2D</SAMPLER_TYPE></SAMPLER>"});
  AddQuad(MakeMaterial("Projected"));
  SetPasses({PaintQuadrants("Slide"), Clear("Other", kWhite), ScenePass(R"("Filters": ["A"],
                "ShaderOptions": [{"Name": "Swap", "Value": 2}],
                "ResourcesBinding": [{"Type": "RenderTarget", "Name": "Other", "Slot": 0},
                                     {"Type": "RenderTarget", "Name": "Slide", "Slot": 3}])")},
            Target("Slide") + "," + Target("Other"), R"({"Name": "Projector", "Slot": 3}, {"Name": "Elsewhere", "Slot": 0})");
  // Swap exchanges red and blue, so the slide itself is red, green, blue and yellow. White would
  // mean that the sampler took "Other" from slot 0 instead of slot 3. The second frame shows that
  // the binding lasts.
  for (int frame = 0; frame < 2; ++frame) EXPECT_THAT(Quadrants(Render()), ElementsAre(kBlue, kGreen, kRed, kCyan));
}

TEST_F(SceneGraphPassTest, ThePassLooksThroughItsCameraAndOnlyClearsWithoutIt) {
  AddQuad(FlatMaterial(kRed), kLeftHalf);
  SetPasses({Clear("BackBuffer", kBlue), ScenePass(R"("Name": "Side", "Filters": ["A"], "CameraIndex": 1)")});
  EXPECT_TRUE(Render().IsFilledWith(kBlack));
  EXPECT_THAT(TakeLog(), HasSubstr("no camera 1 for pass Side"));

  // This view moves the world by 1 along x, which puts the left half quad into the right half.
  AddCamera().SetViewAndProjMatrix(ZUN::vMatrix44d::Translation({1, 0, -2}), Camera().GetProjMatrix());
  EXPECT_THAT(Quadrants(Render()), ElementsAre(kBlack, kRed, kBlack, kRed));
}

TEST_F(SceneGraphPassTest, MultiviewDrawsIntoItsRangeOfSlices) {
  AddQuad(FlatMaterial(kRed), kLeftHalf);
  SetPasses({Clear("Eyes", kBlue, R"("Slice": -1)"), Pass("RenderSceneGraph", R"("RenderTargets": ["Eyes"],
                "RenderTargetSlices": [1], "MultiviewSliceCount": 2, "ClearColor": [0, 0, 0, 1], "Filters": ["A"])")},
            Target("Eyes", R"("Depth": 3)"));
  // Slice 0 keeps the blue of the first pass, as the multiview range starts at slice 1 and covers
  // two slices.
  RunFrame();
  EXPECT_TRUE(ReadTarget("Eyes", 0).IsFilledWith(kBlue));
  for (const uint16_t slice : {1, 2})
    EXPECT_THAT(Quadrants(ReadTarget("Eyes", slice)), ElementsAre(kRed, kBlack, kRed, kBlack)) << slice;
}

TEST_F(SceneGraphPassTest, APassIsTimedAndMarkedUnderItsName) {
  const std::string name(100, 'n');  // longer than a debug marker
  ZUN::vProfilerManager& profiler = *ZUN::vProfilerManager::GetInstance();
  profiler.EnableProfiling(true);
  vDebug::__Internal::s_GPUMakerActivation = true;
  AddQuad(FlatMaterial(kRed));
  SetPasses({ScenePass(R"("Filters": ["A"], "Name": ")" + name + '"')});

  for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(Render().IsFilledWith(kRed));
  // The count is still 1 after three frames, so it is not a running total.
  EXPECT_EQ(profiler.GetTiming(ZUN::Profiler::RegisterName(name)).calls, 1u);
  EXPECT_EQ(profiler.GetTiming(ZUN::Profiler::RegisterName("GPU " + name)).calls, 1u);
  // The flag is global and would stay on for later tests.
  vDebug::__Internal::s_GPUMakerActivation = false;
}

}  // namespace
