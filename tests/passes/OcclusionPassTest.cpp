/*
 * Asks the occlusion system which boxes are hidden behind a wall, and compares its answers with
 * positions chosen so that the result is known. During a frame the fixture's hook queries the
 * boxes, the scene passes draw the depth, and the Occlusion pass tests the boxes against it; Ask
 * waits for that frame and reads the answers. An answer is hidden, visible or not tested, and the
 * list is empty until a first one has arrived. The later tests disturb this order, break an
 * effect, or put a whole culling system on top.
 */
#include <cmath>
#include <random>

#include "OcclusionTest.h"
#include "core/vResourceManager.h"
#include "graphics/vRenderEngineConfig.h"
#include "host/OcclusionCS.h"
#include "support/EngineDataCopy.h"

namespace {

using namespace test::pixels;
using namespace vOcclusionSystem;
using ZUN::vMatrix44d;
using Occlusion = test::OcclusionTest;

// Puts the camera 2 in front of the origin given. The offset is subtracted in doubles, so the view
// stays exact for a distant origin.
void UsePerspective(vCamera& camera, const ZUN::vVec3d& origin = {}) {
  vMatrix44d projection;
  ComputePerspectiveMatrix(projection, 1, 1, 0.5, 10);
  camera.SetViewAndProjMatrix(vMatrix44d::Translation(ZUN::vVec3d(0, 0, -2) - origin), projection);
}

TEST_F(Occlusion, AnswersEveryQueriedBoxInEveryFrame) {
  constexpr uint32_t kUnqueried = 4;
  // One task, several tasks with a second word of bits, and a second work group.
  for (const uint32_t count : {7, 33, 300}) {
    while (m_ids.Count() < count) AddBox({});
    // An infinite extent marks a box as not to be asked about, although its id stays in the list.
    SetAABB(m_context, kUnqueried, {{}, {INFINITY, 0, 0, 0}}, kUnqueried);
    for (uint32_t frame = 0; frame < 12; ++frame) {
      Results expected;
      for (uint32_t box = 0; box < count; ++box) {
        // The pattern shifts by one box in each frame, so answers left over from the frame before
        // would not match.
        const bool isBeside = (box + frame) % 3 == 0;
        MoveBox(box, isBeside ? kBesideWall : kBehindWall);
        expected.push_back(box == kUnqueried ? kNotTested : isBeside);
      }
      ASSERT_EQ(Ask(), expected) << count << " boxes, frame " << frame;
    }
  }

  // The array is shorter than the list of boxes, and just its three entries are counted. In the
  // last frame, 11, box 1 is beside the wall, as (1 + 11) % 3 is 0, and boxes 0 and 2 are behind
  // it. The counter is added to, not set: 10 + 2 = 12.
  vArray<uint8_t> firstThree = {0, 0, 0};
  uint32_t occluded = 10;
  GetResultsWithCounters(m_context, firstThree, occluded);
  EXPECT_EQ(occluded, 12);

  // With no ids in the query, all boxes known to the context come back as not tested, without
  // their old answers.
  m_ids.Clear();
  EXPECT_EQ(Ask(), Results(300, kNotTested));
}

TEST_F(Occlusion, FollowsTheWallTheBoxAndItsScale) {
  // The box reaches from -0.4 to -0.2 in x, and the wall ends at 0.
  AddBox({-0.3, 0, -0.5});
  EXPECT_FALSE(IsOcclusionResultValid(m_context, 0));
  EXPECT_EQ(Ask(), Results{kOccluded});
  EXPECT_TRUE(IsOcclusionResultValid(m_context, 0));
  EXPECT_FALSE(IsOcclusionResultValid(m_context, 1));

  // Moving the wall by 1 uncovers the box, which has not moved itself: the answer has to follow
  // the depth.
  m_wall->SetWorldTransform(vMatrix44d::Translation({1, 0, 0}));
  EXPECT_EQ(Ask(), Results{kVisible});
  m_wall->SetWorldTransform(vMatrix44d::kIdentity);
  EXPECT_EQ(Ask(), Results{kOccluded});

  // Four times the half size is 0.4, so the box now reaches to 0.1, past the wall's edge.
  m_options.occlusionBoxScale = 4;
  EXPECT_EQ(Ask(), Results{kVisible});
  m_request.options = nullptr;
  EXPECT_EQ(Ask(), Results{kOccluded});

  // Sixteen changes would bring the stamp round again, if they counted singly.
  for (int i = 0; i < 16; ++i) SetAABB(m_context, 0, {{1, 0, 0, 0}, {0.1f, 0.1f, 0.1f, 0}}, 0);
  // The changed box lies around x = 0.7. The answer at hand was made for the old box and must not
  // pass as valid until the next query has been answered.
  EXPECT_FALSE(IsOcclusionResultValid(m_context, 0));
  EXPECT_EQ(Ask(), Results{kVisible});
  EXPECT_TRUE(IsOcclusionResultValid(m_context, 0));
}

TEST_F(Occlusion, TellsAwkwardBoxesApartFarFromTheOrigin) {
  struct Case {
    const char* what;
    ZUN::vVec3d place;
    ZUN::vVec3f halfSize;
    uint8_t expected;
  };
  // What cannot be decided has to count as visible, since a wrong "occluded" would make an object
  // vanish. That holds for a box around the camera, one flat in the wall and one that is not a
  // number. Boxes wholly outside the view may be called occluded.
  const Case cases[] = {
      {"just behind the wall", {-0.5, 0, -0.12}, {0.1f, 0.1f, 0.1f}, kOccluded},
      {"flat in the wall", {-0.5, 0, 0}, {0.2f, 0.2f, 0}, kVisible},
      {"with only an edge past the wall's", {-0.25, 0, -0.5}, {0.3f, 0.1f, 0.1f}, kVisible},
      {"with all corners off the screen", {0, 0, -4}, {20, 20, 0.1f}, kVisible},
      {"around the camera and the wall", {0, 0, 0}, {50, 50, 50}, kVisible},
      {"around the camera, short of the near plane", {0, 0, 2}, {0.1f, 0.1f, 0.1f}, kVisible},
      {"behind the camera", {0, 0, 4}, {5, 5, 0.1f}, kOccluded},
      {"beside the camera", {9, 0, 2}, {1, 1, 1}, kOccluded},
      {"beyond the far plane", {2, 0, -20}, {1, 1, 1}, kOccluded},
      {"not a number", kBehindWall, {NAN, 0, 0}, kVisible},
  };
  // Floats near 3e8 are 32 apart, so boxes of size 0.1 would be lost if world positions were
  // rounded before the camera's was subtracted.
  const ZUN::vVec3d origin(3e8, -2e8, 1e8);
  UsePerspective(Camera(), origin);
  m_wall->SetWorldTransform(vMatrix44d::Translation(origin));
  for (const Case& each : cases) AddBox(origin + each.place, each.halfSize);
  vRenderEngineConfigManager::GetInstance()->SetWeirdNvidiaBugAsked(true);

  for (const uint32_t samples : {1, 4}) {
    SetOcclusionPass(R"("Mode": 1)", samples);
    const Results results = Ask();
    // The loop below indexes both lists, so a missing answer has to stop the test here.
    ASSERT_EQ(results.size(), std::size(cases));
    for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], cases[i].expected) << cases[i].what << samples;
  }
}

TEST_F(Occlusion, EachModeAsksItsOwnViews) {
  // The second camera looks at the wall from 45 degrees to the right.
  AddCamera().SetViewMatrix(ComputeLookAtMatrix({1.4, 0, 1.4}, {}, ZUN::vVec3d::kAxisY));
  AddBox({-0.7, 0, -0.2});                        // hidden from both
  AddBox({-0.2, 0, -0.6});                        // seen by the second
  AddBox({0.5, 0, 0.5});                          // seen by both
  AddBox({0.9, 0, -0.9}, {0.05f, 0.05f, 0.05f});  // outside the second's picture

  // The cases without an answer stand first, because the list is empty only until a first answer
  // has come. With two views a box is visible if either camera sees it: box 1 is hidden from the
  // first but seen by the second, and box 3 the other way round. The extra camera index 5 changes
  // nothing.
  const std::pair<const char*, Results> cases[] = {
      {R"("Mode": 0)", {}},
      {R"("Mode": 2, "CameraIndices": [0, 1])", {}},                              // lacks a depth
      {R"("Mode": 2, "CameraIndices": [0, 9], "DepthRight": "DepthRight")", {}},  // lacks a camera
      {R"("Mode": 1, "SkipFlag": 3)", {0, 0, 1, 1}},
      {R"("Mode": 2, "CameraIndices": [0, 1, 5], "DepthRight": "DepthRight")", {0, 1, 1, 1}},
      {R"("Mode": 3)", {0, 0, 1, 1}},
  };
  // All skip flags are set, yet the case with a SkipFlag still expects its answers.
  m_options.skipMask.set();
  for (const auto& [keys, expected] : cases) {
    SetOcclusionPass(keys);
    for (int frame = 0; frame < 11; ++frame) RunFrame();  // no slot is lost
    EXPECT_EQ(Ask(), expected) << keys;
  }
}

TEST_F(Occlusion, DebugBoxesTintWhatShowsOfThem) {
  AddBox({0, 0, -0.5}, {0.5f, 0.5f, 0.1f});
  const test::Picture plain = Render();
  EXPECT_EQ(plain.Count(kBlack), kSize * kSize / 2);

  SetOcclusionPass(R"("Mode": 1, "DebugBox": true, "ColorLeft": "Color")");
  const test::Picture picture = Render();
  // The wall hides the left half of the box, so no red pixel is tinted.
  EXPECT_EQ(picture.Count(kRed), kSize * kSize / 2);
  // The part that shows is 0.5 by 1 of the 2 by 2 clip area, an eighth of the picture.
  EXPECT_EQ(picture.Count(kBlack), kSize * kSize / 2 - kSize * kSize / 8);
  EXPECT_NE(picture.AtClip(0.25, 0), kBlack);
  EXPECT_EQ(GetResults(), Results{kVisible});
}

TEST_F(Occlusion, SurvivesAHostThatCallsOutOfTurn) {
  AddBox(kBehindWall);
  AddBox(kBesideWall);

  // A first frame without a context, then one without a query.
  m_duringCull = [] {};
  // The hook passes on m_context as it is, so this frame runs with a null one.
  vOcclusionContext* context = std::exchange(m_context, nullptr);
  Render();
  m_context = context;
  EXPECT_EQ(Ask(), Results{});

  // A second query finds nothing dirty, and results are read before the pass has run.
  m_duringCull = [this] {
    Query();
    // The first query used up the dirty bits. The second must keep the matrices that it brought
    // in.
    Query();
    GetResults();
  };
  EXPECT_EQ(Ask(), (Results{kOccluded, kVisible}));
  MoveBox(1, kBehindWall);
  EXPECT_EQ(Ask(), (Results{kOccluded, kOccluded}));

  // The context is replaced while a read-back is in flight, by one that is told of no dirty matrix.
  RunFrame();
  // The new context is made before the old one is deleted, and m_context never points at a dead
  // one. RunFrame does not wait, so the old one may still have a result on its way.
  DeleteContext(std::exchange(m_context, CreateContext()));
  // The new context knows box 1 alone, hence "not tested" for box 0. It must take the matrix
  // although no dirty bit is set.
  SetAABB(m_context, 1, {{}, {0.1f, 0.1f, 0.1f, 0}}, 1);
  EXPECT_EQ(Ask(), (Results{kNotTested, kOccluded}));
}

TEST_F(Occlusion, ABrokenEffectHidesNothing) {
  DeleteContext(std::exchange(m_context, nullptr));
  const test::EngineDataCopy engineData;
  engineData.Write("effects/OcclusionPackResult.xml", R"(<EFFECT xmlns="urn:qova0"/>)");
  // The cache is emptied after the file is replaced and before the context is made; otherwise the
  // effect loaded earlier could be used again.
  vResourceManager::GetInstance()->PurgeCache();
  m_context = CreateContext();
  AddBox(kBesideWall);
  EXPECT_EQ(Ask(), Results{});
  EXPECT_EQ(m_log.Count("OcclusionPackResult.xml is passed over"), 1u) << "the shipped file, on a search path";
  m_log.Clear();
}

TEST_F(Occlusion, TheExampleCullingSystemLosesNothingVisible) {
  UsePerspective(Camera());
  // The fixed seed gives the same scene in each run.
  std::mt19937 random(1);
  const auto between = [&](double low, double high) { return std::uniform_real_distribution(low, high)(random); };
  const ZUN::vRefPtr<vGeometry> tiles[] = {MakeGeometry(FlatMaterial(kGreen), {MakeQuad()}),
                                           MakeGeometry(FlatMaterial(kBlue), {MakeQuad()})};
  std::vector<vNode3D*> nodes;
  for (int i = 0; i < 400; ++i) {
    const double size = between(0.005, 0.15);
    vNode3D& node = *nodes.emplace_back(AddNode(tiles[i % 2]));
    node.SetBoundingSphere({.radius = std::sqrt(2.0f)});
    node.SetWorldTransform(vMatrix44d::Scaling({size, size, size})
                               .Then(vMatrix44d::Rotation(ZUN::vVec3d::kAxisY, between(-1, 1)))
                               .Then(vMatrix44d::Translation({between(-1, 0.5), between(-1, 1), between(-2, 0.2)})));
  }
  m_duringCull = [] {};
  SetOcclusionPass(R"("Mode": 1)", 4);
  // This picture, drawn without any culling, is the standard for the frames below.
  const test::Picture unculled = Render();

  const auto cullingSystem = ZUN::MakeSmartPtr<example::OcclusionCS>();
  // The new scene gets its nodes through the culling system alone, and the fixture's hook is not
  // part of it.
  m_request.scene = vScene::CreateInstance();
  m_request.scene->AddCullingSystem(cullingSystem.Get());
  cullingSystem->AddNode3D(m_wall);
  for (vNode3D* node : nodes) cullingSystem->AddNode3D(node);
  for (int frame = 0; frame < 4; ++frame) ASSERT_EQ(Render(), unculled) << frame;
  // Equal pictures would also come from a system that culls nothing, so it has to leave out more
  // than 100 of the 401 nodes.
  EXPECT_LT(cullingSystem->GetDrawnCount(), 300);

  // A hidden node that moves into view is drawn at once.
  nodes[0]->SetWorldTransform(vMatrix44d::Scaling({0.1, 0.1, 0.1}).Then(vMatrix44d::Translation(kBehindWall)));
  Render();
  // The last answer for this node is "occluded", but it was given for another place. Using it for
  // even one frame would leave the picture without its green.
  nodes[0]->SetWorldTransform(vMatrix44d::Translation({0, 0, 1}));
  EXPECT_TRUE(Render().IsFilledWith(kGreen));
}

}  // namespace
