/*
 * Draws small scenes through whole frames and compares pixels, or takes lists straight from the
 * cache and compares pointers and handles. Where a test needs packets of its own, a Pusher node
 * calls the test's lambda during the frame, and the lambda pushes what PacketOf built. What such a
 * lambda captures by reference must therefore live until Render or RunFrame has returned. Tests
 * that call the cache themselves end each round with ReleaseDisplayLists, which stands in for the
 * end of a frame.
 */
#include <functional>

#include "core/vStateGroup.h"
#include "effects/vSemanticContext.h"
#include "frame/vDisplayList.h"
#include "frame/vPushContext.h"
#include "frame/vPushParameters.h"
#include "scene/vMaterialTable.h"
#include "support/EngineTest.h"

namespace {

using namespace test;
using namespace test::pixels;

/// A host's renderable that pushes whatever the test says.
struct Pusher : vRenderable {
  using Function = std::function<void(vPushContext&, vSemanticContext&)>;

  explicit Pusher(Function push) : function(std::move(push)) {}

  void Push(vPushContext& context, const vPushParameters&) const override {
    // Built anew for each push, so what a test's function changes in the semantics does not carry
    // over to the next push.
    vSemanticContext semantics;
    vSemanticContext::CreateFromPushContext(context, semantics);
    function(context, semantics);
  }

  // Must hold a callable, since calling an empty std::function throws. Its call operator is const,
  // so the const Push may run a lambda that changes captured variables.
  Function function;
};

// The material may be null, but the primitive is dereferenced at once. Its draw command is read
// here, so later changes to the primitive do not reach the packet.
vPacket PacketOf(const vMaterial* material, const vPrimitive* primitive) {
  return {.material = material, .mesh = primitive->GetInputAssembly(), .draw = primitive->GetDrawCommand()};
}

using DisplayListTest = EngineTest;

TEST_F(DisplayListTest, MaterialsOfOneShaderKeepTheirOwnTextures) {
  // Stays in the scene for all three rounds: its red shows that a new neighbour does not disturb a
  // texture already in use.
  AddQuad(TexturedMaterial(MakeTexture({kRed})), kLeftHalf);
  vNode3D* right = nullptr;
  // Each new material may well get the address of the one before.
  for (const Pixel color : {kGreen, kBlue, kYellow}) {
    // Comes before the next material is made, as two living materials could never share an
    // address. In the first round there is no node yet and the pointer is null.
    RemoveNode(right);
    right = AddQuad(TexturedMaterial(MakeTexture({color})), kRightHalf);
    const Picture picture = Render();
    EXPECT_EQ(picture.AtClip(-0.5, 0), kRed);
    EXPECT_EQ(picture.AtClip(0.5, 0), color);
  }
}

TEST_F(DisplayListTest, DeletionsReachTablesThatTheFrameDoesNotUse) {
  vMaterialTable* table = nullptr;
  // Pushes no packet. It only gets hold of the pass's table, so the single material counted below
  // is the quad's.
  AddNode(new Pusher([&](vPushContext& context, auto&) { table = context.displayList->GetMaterialTable(); }));
  vNode3D* node = AddQuad(FlatMaterial(kRed));
  SetPasses({ScenePass(R"("Filters": ["A"], "SkipFlag": 1)")});
  RunFrame();
  ASSERT_EQ(table->GetNbMaterial(), 1u);

  RemoveNode(node);
  // Matches the pass's SkipFlag of 1, so the second frame leaves out the one pass that uses the
  // table. The removed node's material must go from it all the same.
  m_options.skipMask = 1;
  RunFrame();
  EXPECT_EQ(table->GetNbMaterial(), 0u);
  EXPECT_TRUE(vDisplayList::GetRecycleBin().IsEmpty());
}

TEST_F(DisplayListTest, APacketWithoutMaterialShaderOrDrawDrawsNothing) {
  const Material withoutEffect = vMaterial::CreateInstance(nullptr), red = FlatMaterial(kRed);
  const vPrimitive* quad = MakeQuad();
  AddQuad(nullptr);
  AddQuad(withoutEffect);
  AddNode(new Pusher([&](vPushContext& context, vSemanticContext& semantics) {
    // One packet has a mesh and no material, the next a material and no mesh.
    vPushContext::PushPacket(context, {}, PacketOf(nullptr, quad), semantics);
    vPushContext::PushPacket(context, {}, {.material = red.Get()}, semantics);
  }));
  // Covers the left half only. Had one of the full-size quads above been drawn, the right half
  // would not stay black.
  AddQuad(FlatMaterial(kGreen), {.right = 0, .z = -0.5f});

  const Picture picture = Render();
  EXPECT_EQ(picture.Count(kGreen), kSize * kSize / 2);
  EXPECT_EQ(picture.Count(kBlack), kSize * kSize / 2);
}

TEST_F(DisplayListTest, StatesEndWithTheirPacket) {
  // Back to back with one material: a packet whose state culls it, a plain one, and the same two with an override.
  vStatesOverride::Desc cullFront;
  cullFront.rasterizer.SetDefault();
  cullFront.rasterizer.cullMode = vRasterizerState::CullMode::Front;
  // Marks the cull mode as the one field that the override defines, although SetDefault has filled
  // the others too.
  cullFront.rasterizer.definedMask = vRasterizerState::Desc::kCullMode;
  handletd<vStatesOverride> override;
  vGraphicsCore::CreateStatesOverride(nullptr, cullFront, &override);
  const auto group =
      vStateGroup::CreateInstance({.rasterizer = vRasterizerStateResource::CreateInstance(cullFront.rasterizer)});

  const Material red = FlatMaterial(kRed);
  std::vector<vPacket> packets;
  for (const float left : {-1.f, -0.5f, 0.f, 0.5f})
    packets.push_back(PacketOf(red.Get(), MakeQuad({.left = left, .right = left + 0.5f})));
  // Packets 0 and 2 are culled, one by a state command and one by an override. If either lasted
  // beyond its packet, the red quad right after it, 1 or 3, would turn black.
  packets[0].stateCommand = group->GetRstState();
  packets[2].stateOverride = override;
  AddNode(new Pusher([&](vPushContext& context, vSemanticContext& semantics) {
    for (const vPacket& packet : packets) vPushContext::PushPacket(context, {}, packet, semantics);
  }));

  const Picture picture = Render();
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(picture.At(i * kSize / 4, 0), i % 2 ? kRed : kBlack) << i;
}

TEST_F(DisplayListTest, HundredsOfTargetsEachGetTheirOwnPushConstants) {
  constexpr uint32_t kRows = 5;
  WriteEffect("Pushed", {.fragment = "color = pushed;",
                         .declarations = "<UNIFORM><NAME>pushed</NAME><TYPE>float4</TYPE></UNIFORM>"});
  const Material material = MakeMaterial("Pushed");
  const vPrimitive* quad = MakeQuad();
  // Keeps the state groups alive until the frame is drawn, since a packet carries only the handle
  // that GetRstState returns.
  std::vector<ZUN::vRefPtr<vStateGroup>> viewports;
  AddNode(new Pusher([&](vPushContext& context, vSemanticContext& semantics) {
    // Makes 5 * 64 = 320 packets, each with a viewport of a single pixel, so that each pixel shows
    // the constants of one packet.
    for (uint32_t i = 0; i < kRows * kSize; ++i) {
      const uint32_t column = i % kSize, row = i / kSize;
      const auto x = static_cast<float>(column), y = static_cast<float>(row);
      viewports.push_back(vStateGroup::CreateInstance({.viewport = {x, y, 1, 1, 0, 1}, .viewportEnabled = true}));
      vPacket packet = PacketOf(material.Get(), quad);
      packet.stateCommand = viewports.back()->GetRstState();
      // Dividing by 255 makes the stored byte equal the coordinate: column 63 of row 4 reads back
      // as 63, 4, 255. The full blue tells pixel 0, 0 from the black background.
      PushConstants(packet, {x / 255, y / 255, 1, 1});
      vPushContext::PushPacket(context, {}, packet, semantics);
    }
  }));

  const Picture picture = Render();
  for (uint8_t y = 0; y < kRows; ++y)
    for (uint8_t x = 0; x < kSize; ++x) ASSERT_EQ(picture.At(x, y), (Pixel{x, y, 255}));
  EXPECT_EQ(picture.Count(kBlack), (kSize - kRows) * kSize);
}

TEST_F(DisplayListTest, NodeConstantsCanBeWrittenAfterThePush) {
  const Material red = FlatMaterial(kRed);
  const vPrimitive* quad = MakeQuad(kLeftHalf);
  AddNode(new Pusher([&](vPushContext& context, vSemanticContext& semantics) {
    // Collects the writes that PushPacket would otherwise have no way to put off. They are carried
    // out below, once the semantics are complete.
    vDisplayList::DeferredWrites writes;
    vPushContext::PushPacket(context, {}, PacketOf(red.Get(), quad), semantics, writes);
    semantics.camera = context.cullingPass->camera.Get();
    // Moves the quad from the left half to the right. Constants fixed at the time of the push
    // would leave it on the left.
    semantics.worldMatrix = vRenderMatrix::CreateVolatile(ZUN::vMatrix44d::Translation({1, 0, 0}));
    for (const auto& write : writes) vSemanticHelper::ExecuteAutoValuesBatched(semantics, write);
  }));

  const Picture picture = Render();
  EXPECT_EQ(picture.AtClip(-0.5, 0), kBlack);
  EXPECT_EQ(picture.AtClip(0.5, 0), kRed);
}

TEST_F(DisplayListTest, DrawsIntoWholePixelsAndOverTheWholeDepthRange) {
  // Within the pass's own depth range, the quad would lie behind the cleared depth.
  AddQuad(FlatMaterial(kRed));
  // The left edge 7.6 becomes 8 and the width 15.5 becomes 16, each by itself: columns 8 to 23 are
  // filled, although 7.6 + 15.5 is only 23.1.
  SetPasses({ScenePass(R"("Filters": ["A"], "Viewport": [7.6, 0, 15.5, 32, 0.9, 1], "ClearZ": 0.75)", false),
             ScenePass(R"("Filters": ["A"], "Scissor": [40, 60, 2, 3])", false)});
  const Picture picture = Render();
  EXPECT_EQ(picture.Count(kRed), 16u * 32 + 2 * 3);
  EXPECT_EQ(picture.At(8, 0), kRed);
  EXPECT_EQ(picture.At(23, 31), kRed);
  // The last pixel of the scissor, which covers columns 40 and 41 and rows 60 to 62.
  EXPECT_EQ(picture.At(41, 62), kRed);
}

TEST_F(DisplayListTest, TheCacheHandsOutItsListsInTheSameOrderEveryFrame) {
  vMaterialTable table(0);
  const auto get = [&](uint32_t device) { return vGraphicsCore::GetDisplayListCache(device, {}, table); };
  // Two calls with no release between them must give two lists, even for the same device, pass and
  // table.
  const vDisplayList *first = get(0), *second = get(0);
  EXPECT_NE(first, second);
  // Valid devices run from 0 to kMaxDevices - 1; any index beyond gives null.
  EXPECT_EQ(get(kMaxDevices), nullptr);
  EXPECT_EQ(get(0xFFFFFFFF), nullptr);
  vGraphicsCore::ReleaseDisplayLists();

  // Only one list is taken in this round, so the second goes unused until the next.
  EXPECT_EQ(get(0), first);
  vGraphicsCore::ReleaseDisplayLists();

  // The second sat that frame out in the free list.
  EXPECT_EQ(get(0), first);
  EXPECT_EQ(get(0), second);
  vGraphicsCore::ClearDisplayLists();
  EXPECT_EQ(vGraphicsCore::GetDisplayListCache(0, {}, table)->GetPacketCount(), 0u);
  vGraphicsCore::ReleaseDisplayLists();
}

TEST_F(DisplayListTest, ANodeOfSeveralMaterialsGetsTheConstantsOfEach) {
  // One matrix of its own, its materials apart in the node's groups, and swapped in the next frame.
  const Material red = FlatMaterial(kRed), green = FlatMaterial(kGreen);
  const ZUN::vRefPtr<vGeometry> geometry = vGeometry::CreateInstance();
  // Each count is set before the elements it makes room for: filters, then material groups, then
  // the primitives of each group.
  geometry->SetFilterCount(1);
  geometry->SetFilterValue(0, kFilterA);
  constexpr uint32_t kGroups = 4;
  geometry->SetMaterialCount(0, kGroups);
  for (uint32_t group = 0; group < kGroups; ++group) {
    const float left = -1 + 0.5f * static_cast<float>(group);
    geometry->SetPrimitiveCount(0, group, 1);
    geometry->GetPrimitive(0, group, 0) = MakeQuad({.left = left, .right = left + 0.5f});
  }
  AddNode(geometry)->SetWorldTransform(ZUN::vMatrix44d::Translation({0, 0, 0.5}));
  for (const bool swapped : {false, true}) {
    // Red goes to groups 0 and 2 at first, and to 1 and 3 once swapped. Constants kept from the
    // frame before would show the old order. The samples at columns 1, 17, 33 and 49 lie one pixel
    // inside each strip.
    for (uint32_t group = 0; group < kGroups; ++group)
      geometry->SetMaterial(0, group, (group % 2 == 0) != swapped ? red.Get() : green.Get());
    const Picture picture = Render();
    for (uint32_t group = 0; group < kGroups; ++group)
      EXPECT_EQ(picture.At(group * kSize / kGroups + 1, kSize / 2), (group % 2 == 0) != swapped ? kRed : kGreen)
          << swapped << group;
  }
}

TEST_F(DisplayListTest, AListServingAnUnchangedPassKeepsItsBackEndState) {
  vMaterialTable table(0);
  const Texture texture = MakeTexture({kRed});
  vRenderPassDesc pass;
  pass.viewport = {0, 0, kSize, kSize, 0, 1};
  pass.bindings = {{.handle = texture->GetTexHandle().value, .bindPoint = 1}};
  struct State {
    handletd<vRstState> passState;
    handletd<vDescriptorSet> descriptors;
    bool operator==(const State&) const = default;
  };
  // Without a commit, deleted objects keep their handles: a new object cannot pass for the old one.
  const auto serve = [&](const vRenderPassDesc& desc) {
    const vDisplayList* list = vGraphicsCore::GetDisplayListCache(0, desc, table);
    const State state{list->GetPassState(), list->GetPassDescriptorSet()};
    vGraphicsCore::ReleaseDisplayLists();
    return state;
  };

  const State first = serve(pass);
  ASSERT_TRUE(first.passState);
  ASSERT_TRUE(first.descriptors);
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(serve(pass), first) << frame;

  // Any field that the state is made of makes it anew, and a list that sat a frame out has none left.
  vRenderPassDesc moved = pass;
  // Changes the viewport only, which must be enough for a new pass state.
  moved.viewport.x = 1;
  EXPECT_NE(serve(moved).passState, first.passState);
  vRenderPassDesc rebound = pass;
  // Keeps the texture and moves it to another bind point, which must be enough for a new
  // descriptor set.
  rebound.bindings[0].bindPoint = 2;
  const State second = serve(rebound);
  EXPECT_NE(second.descriptors, first.descriptors);
  EXPECT_EQ(serve(rebound), second);
  // A release with no list taken since the last one: the list sits a frame out and has to build
  // its state again when it is next served.
  vGraphicsCore::ReleaseDisplayLists();
  EXPECT_TRUE(serve(rebound).passState);
  vGraphicsCore::ClearDisplayLists();
}

}  // namespace
