/*
 * Checks which nodes and lights a culling system hands to the passes, mostly by rendering small
 * coloured shapes and reading pixels back. The pixel tests place shapes, viewports or scissors so
 * that a wrong choice shows in a known spot. Two tests look at the interface instead: one reads
 * the node list as nodes come, go and change systems, the other puts recording systems into a
 * scene to see the order of their calls.
 */
#include "frame/vPushContext.h"
#include "scene/vGeometry.h"
#include "scene/vLightSystem.h"
#include "support/EngineTest.h"

namespace {

using namespace test;
using namespace test::pixels;
using testing::ElementsAre;
using testing::HasSubstr;

class CullingTest : public EngineTest {
 protected:
  std::vector<vNode3D*> NodesOf(const vNullCS& system) {
    std::vector<vNode3D*> nodes;
    for (uint32_t i = 0; i < system.GetNumberOfNodes(); ++i) nodes.push_back(system.GetNode(i));
    return nodes;
  }
};

TEST_F(CullingTest, FiltersDecideWhichNodesEachPassDraws) {
  vNode3D* first = AddQuad(FlatMaterial(kRed), {.right = -0.5f}, kFilterA);
  AddQuad(FlatMaterial(kGreen), {.left = -0.25f, .right = 0.25f}, kFilterB | kFilterC);
  AddQuad(FlatMaterial(kBlue), {.left = 0.5f}, kFilterB);
  // The first pass takes nodes with A or C, red and green, into the upper half. The second takes
  // those with B that also have C, green alone, into the lower. The third names only a required
  // filter and draws nothing, or red would show in the lower left as well.
  SetPasses({ScenePass(R"("Filters": ["A", "C"], "Viewport": [0, 0, 64, 32, 0, 1])"),
             ScenePass(R"("Filters": ["B"], "RequiredFilters": ["C"], "Viewport": [0, 32, 64, 32, 0, 1])", false),
             ScenePass(R"("RequiredFilters": ["A"])", false)});
  const auto row = [](const Picture& picture, double y) {
    return std::array{picture.AtClip(-0.75, y), picture.AtClip(0, y), picture.AtClip(0.75, y)};
  };

  const Picture picture = Render();
  EXPECT_THAT(row(picture, 0.5), ElementsAre(kRed, kGreen, kBlack));
  EXPECT_THAT(row(picture, -0.5), ElementsAre(kBlack, kGreen, kBlack));

  // The system keeps its own copy of a node's filters until it is told.
  first->SetFilters(kFilterB | kFilterC);
  EXPECT_EQ(Render(), picture);
  m_cullingSystem->UpdateNode3D(first);
  // Red has B and C now, so the second pass draws it too.
  EXPECT_THAT(row(Render(), -0.5), ElementsAre(kRed, kGreen, kBlack));
}

TEST_F(CullingTest, NodesOfGeometryOfTheirOwnAmongEmptyOnesDrawTheSameFrameAfterFrame) {
  // Empty geometry at every depth the system reads ahead: no filter, no group, an empty group.
  const auto empty = [](uint32_t filters, uint32_t groups) {
    ZUN::vRefPtr<vGeometry> geometry(vGeometry::CreateInstance());
    geometry->SetFilterCount(filters);
    if (filters) geometry->SetMaterialCount(0, groups);
    return geometry;
  };
  constexpr int kColumns = 64;
  for (int column = 0; column < kColumns; ++column) {
    const float left = -1 + 2.0f * column / kColumns;
    AddQuad(FlatMaterial(column % 2 ? kRed : kGreen), {.left = left, .right = left + 2.0f / kColumns});
    // The remainders by 3 and 2 go through all six pairs in six columns, from no filter at all to
    // two filters with a group.
    AddNode(empty(column % 3, column % 2));
  }
  SetPasses({ScenePass(R"("Filters": ["A"])")});
  const Picture first = Render();
  // These are the middles of column 0, which is even and green, and column 63, which is odd and
  // red.
  EXPECT_EQ(first.AtClip(-1 + 1.0 / kColumns, 0), kGreen);
  EXPECT_EQ(first.AtClip(1 - 1.0 / kColumns, 0), kRed);
  for (int frame = 0; frame < 2; ++frame) EXPECT_EQ(Render(), first);
}

TEST_F(CullingTest, PassesPastTheLimitOrWithoutACameraGetNoNodes) {
  AddQuad(FlatMaterial(kRed));
  std::vector<std::string> passes{ScenePass(R"("Filters": ["A"], "CameraIndex": 3)")};
  for (uint32_t i = 0; i < vNullCS::kMaxPasses + 2; ++i) {
    // Each pass may touch one pixel of its own, row by row, so the red pixels count the passes
    // that drew.
    const std::string place = std::to_string(i % kSize) + ", " + std::to_string(i / kSize);
    passes.push_back(ScenePass(R"("Filters": ["A"], "Scissor": [)" + place + ", 1, 1]", false));
  }
  SetPasses(passes);
  // Two passes fall to the limit. The one without a camera takes no place in it, or one fewer
  // would draw.
  EXPECT_EQ(Render().Count(kRed), vNullCS::kMaxPasses);
  EXPECT_NE(TakeLog(), "");
}

TEST_F(CullingTest, CamerasAtOnePlaceDrawTheirOwnViews) {
  AddQuad(FlatMaterial(kRed));
  AddNode(MakeGeometry(FlatMaterial(kGreen), {MakeTriangles({{-9, -9, 4}, {0, 9, 4}, {9, -9, 4}})}));
  AddCamera().SetViewMatrix(ComputeLookAtMatrix({0, 0, 2}, {0, 0, 4}, {0, 1, 0}));
  SetPasses({ScenePass(R"("Filters": ["A"], "Viewport": [0, 0, 32, 64, 0, 1])"),
             ScenePass(R"("Filters": ["A"], "Viewport": [32, 0, 32, 64, 0, 1], "CameraIndex": 1)", false)});

  const Picture picture = Render();
  // Clip x of -0.5 and 0.5 are the middles of the two viewports, so each sample sees one pass.
  EXPECT_EQ(picture.AtClip(-0.5, 0), kRed);
  EXPECT_EQ(picture.AtClip(0.5, 0), kGreen);
}

TEST_F(CullingTest, ANodeIsListedOnceAndInOneSystem) {
  const ZUN::vRefPtr<vGeometry> geometry = vGeometry::GetEmptyGeometry();
  vNode3D *a = AddNode(geometry), *b = AddNode(geometry), *c = AddNode(geometry);
  // None of these three adds may change the list: a node that is already in it, a null, and a node
  // without geometry.
  m_cullingSystem->AddNode3D(a);
  m_cullingSystem->AddNode3D(nullptr);
  AddNode(nullptr);
  EXPECT_THAT(TakeLog(), HasSubstr("vNullCS::AddNode3D : Trying to add a node without renderable"));
  EXPECT_THAT(NodesOf(*m_cullingSystem), ElementsAre(a, b, c));

  RemoveNode(a);
  // The last node fills the gap that the removed one leaves, so the order changes.
  EXPECT_THAT(NodesOf(*m_cullingSystem), ElementsAre(c, b));
  EXPECT_TRUE(m_cullingSystem->_IsNodeHere(c));

  const ZUN::vSmartPtr<vNullCS> other = vNullCS::CreateInstance();
  other->UpdateNode3D(b);
  // Adding the node here takes it out of the first system.
  other->AddNode3D(b);
  EXPECT_THAT(NodesOf(*m_cullingSystem), ElementsAre(c));
  other->Clear();
  EXPECT_EQ(b->GetCullingSystem(), nullptr);
  m_cullingSystem->UpdateNode3D(b);

  // A copy leaves the nodes to the original, even those that die before it does.
  m_cullingSystem->AddNode3D(b);
  auto copy = ZUN::MakeSmartPtr<vNullCS>(*m_cullingSystem);
  EXPECT_THAT(NodesOf(*copy), ElementsAre(c, b));
  RemoveNode(c);
  // The copy still lists the removed node, so its destructor must neither touch its nodes nor
  // detach the remaining one from the original.
  copy = nullptr;
  EXPECT_TRUE(m_cullingSystem->_IsNodeHere(b));
}

/// Writes down when a scene calls it, and the lights that it finds then.
struct Recorder : vCullingSystem {
  Recorder(std::string& journal, uint32_t option) : calls(journal), name(std::to_string(option)) {
    SetSchedulingOption(SchedulingOption{option});
  }

  void Clear() override {}
  vRecyclePoolRef<vPushContext> PreCull(vRecyclePoolRef<vPushContext> context) override {
    calls += " pre" + name;
    return context;
  }
  void Cull(vPushContext&) const override { calls += " cull" + name; }
  void Prepare(vPushContext& context) override {
    calls += " prepare" + name;
    lights = context.GetLightCullingPass(context.cullingPassLists[0][0].Get())->lights;
  }

  std::string& calls;
  std::string name;
  decltype(vLightCullingPass::lights) lights;
};

TEST_F(CullingTest, SystemsRunInTheirScheduledOrderAndFindTheLightsByKind) {
  std::string calls;
  ZUN::vSmartPtr<Recorder> recorder;
  for (const uint32_t option : {1, 0, 2})
    m_request.scene->AddCullingSystem((recorder = ZUN::MakeSmartPtr<Recorder>(calls, option)).Get());

  vLight lights[vLight::kTypeCount];
  const vLight::Vec3 x{1, 0, 0}, y{0, 1, 0};
  vLight::PointLight(lights[0], x, x, 1, false, {}, {});
  vLight::DirectionalLight(lights[1], x, x, 1, {}, {}, 0);
  vLight::SpotLight(lights[2], x, x, x, 1, 0.1f, 0.2f, false, {}, {});
  vLight::ProfileLight(lights[3], x, x, y, nullptr, x, 1, {}, {});
  vLight::SphereLight(lights[4], x, 1, x, 1, {}, {});
  const ZUN::vSmartPtr<vLightSystem> lightSystem = vLightSystem::CreateInstance();
  for (vLight& light : lights) lightSystem->AddLight(&light);
  m_request.scene->AddLightSystem(lightSystem.Get());

  RunFrame();
  // Option 2 runs between 0 and 1, whatever the order of adding, and a phase ends for all systems
  // before the next begins.
  EXPECT_EQ(calls, " pre0 pre2 pre1 cull0 cull2 cull1 prepare0 prepare2 prepare1");
  for (size_t kind = 0; kind < vLight::kTypeCount; ++kind)
    EXPECT_THAT(std::span(recorder->lights[kind]), ElementsAre(&lights[kind])) << kind;
  // The scene was given the light system, which points to lights that go out of scope here.
  lightSystem->Clear();
}

}  // namespace
