/*
 * Draws geometry through whole frames and compares the pixels with positions and counts worked out
 * by hand. The target is 64 pixels square with row 0 at the top, so a clip-space unit is 32
 * pixels. The tests cover transforms, the kinds of draw call, levels of detail, groups with empty
 * slots, and drawing order. Most of them change one setting between two pictures, so their steps
 * build on each other and cannot be reordered.
 */
#include <algorithm>
#include <numbers>

#include "graphics/vGraphicsCore.h"
#include "scene/vRenderableGroup.h"
#include "support/EngineTest.h"

namespace {

using namespace test;
using namespace test::pixels;
using ZUN::vMatrix44d;

using GeometryDrawingTest = EngineTest;

TEST_F(GeometryDrawingTest, AMovedNodeLandsOnThePredictedPixels) {
  // At distance 4, a field of view of 90 degrees spans 8 units, of 8 pixels each. All this far from the origin.
  const ZUN::vVec3d eye{1e9, 0, 0};
  vMatrix44d projection;
  ComputePerspectiveMatrix(projection, std::numbers::pi / 2, 1, 1, 100);
  Camera().SetViewAndProjMatrix(vMatrix44d::Translation(-eye), projection);
  vNode3D* node = AddQuad(FlatMaterial(kRed), {0, 0, 1, 0.5f});

  // The quad spans x from 1 to 2 and y from 2 to 2.5, which gives columns 32 + 8 = 40 to 47 and
  // rows 32 - 20 = 12 to 15.
  node->SetWorldTransform(vMatrix44d::Translation(eye + ZUN::vVec3d(1, 2, -4)));
  Picture picture = Render();
  EXPECT_EQ(picture.Count(kRed), 8u * 4);
  EXPECT_EQ(picture.At(40, 12), kRed);
  EXPECT_EQ(picture.At(47, 15), kRed);

  // Turned first and moved afterwards, the quad spans x from -0.5 to 0 and y from 0 to 1. At
  // distance 2 a unit is 16 pixels: columns 24 to 31, rows 16 to 31.
  node->SetWorldTransform(
      vMatrix44d::Rotation({0, 0, 1}, std::numbers::pi / 2).Then(vMatrix44d::Translation(eye + ZUN::vVec3d(0, 0, -2))));
  picture = Render();
  EXPECT_EQ(picture.Count(kRed), 8u * 16);
  EXPECT_EQ(picture.At(24, 16), kRed);
  EXPECT_EQ(picture.At(31, 31), kRed);
}

TEST_F(GeometryDrawingTest, EveryKindOfDrawGivesTheSamePixels) {
  const Material material = TexturedMaterial(MakeTexture({kRed, kGreen, kBlue, kWhite}, 2));
  const Quad quad{-0.5f, -0.75f, 0.75f, 0.5f};
  const auto draw = [&](vPrimitive* primitive) {
    // Done on every draw, because the callers change a primitive and then draw it again.
    primitive->Prepare(true);
    vNode3D* node = AddNode(MakeGeometry(material, {primitive}));
    Picture picture = Render();
    RemoveNode(node);
    return picture;
  };
  // The corners of a quad are bottom left, bottom right, top right, and then bottom left, top right, top left.
  const auto indexed = [&](vGeometryTopology::Type topology, const std::vector<uint16_t>& indices) {
    vPrimitive* primitive = MakeQuad(quad);
    const auto count = static_cast<uint32_t>(indices.size());
    primitive->CreateIndices(count, vIndexFormat::UInt16);
    std::ranges::copy(indices, static_cast<uint16_t*>(primitive->LockIndices(0, count)));
    primitive->UnlockIndices();
    primitive->SetTopology(topology);
    // Counts indices here, not triangles: 6 for two separate triangles, 4 for the strip.
    primitive->SetPrimitiveCount(count);
    return primitive;
  };

  const Picture plain = draw(MakeQuad(quad));
  EXPECT_EQ(plain.Count(kBlack), kSize * kSize - 40 * 40);
  // Both points lie close to the centre of a texel, about a quarter and three quarters of the way
  // down. A texture upside down would swap red and blue.
  EXPECT_THAT(plain.AtClip(-0.2, 0.2), IsAbout(kRed, 30));
  EXPECT_THAT(plain.AtClip(-0.2, -0.45), IsAbout(kBlue, 30));

  EXPECT_EQ(draw(indexed(vGeometryTopology::Triangles, {0, 1, 2, 0, 2, 5})), plain);
  EXPECT_EQ(draw(indexed(vGeometryTopology::TriangleStrip, {5, 0, 2, 1})), plain);
  // 0xFFFF ends the strip and starts another, so the result is two strips of one triangle each.
  EXPECT_EQ(draw(indexed(vGeometryTopology::TriangleStripRestart, {0, 1, 2, 0xFFFF, 0, 2, 5})), plain);

  // Two plain draws of a triangle each, and one indexed draw.
  const uint32_t arguments[2][8] = {{3, 1, 0, 0, 3, 1, 3, 0}, {6, 1, 0, 0, 0}};
  for (const bool isIndexed : {false, true}) {
    vPrimitive* primitive = isIndexed ? indexed(vGeometryTopology::Triangles, {0, 1, 2, 0, 2, 5}) : MakeQuad(quad);
    // Both instances land on the same pixels, so the picture must not change.
    primitive->SetInstanceCount(2);
    EXPECT_EQ(draw(primitive), plain) << isIndexed;

    handletd<vBuffer> buffer;
    vGraphicsCore::CreateBuffer(nullptr, vBuffer::Desc::Structured(sizeof arguments[0], 4, arguments[isIndexed]),
                                &buffer);
    // With no count of its own, the primitive can get its triangles only from the buffer.
    primitive->SetPrimitiveCount(0);
    primitive->SetDrawIndirectBuffer(buffer);
    // The plain row holds two draws of four numbers, the second starting at vertex 3. The indexed
    // row holds one draw of five numbers.
    primitive->SetDrawCount(isIndexed ? 1 : 2);
    EXPECT_EQ(draw(primitive), plain) << isIndexed;
    vGraphicsCore::DeleteBuffer(nullptr, buffer);
  }
}

TEST_F(GeometryDrawingTest, TheCameraChoosesOneLevelOfDetail) {
  vPrimitive* quad = MakeQuad();
  const ZUN::vRefPtr<vGeometry> geometry = MakeGeometry(FlatMaterial(kWhite), {MakeQuad({.z = 0.5f})});
  const std::pair<float, Pixel> levels[] = {{0.5f, kRed}, {1.5f, kGreen}, {3, kBlue}};
  geometry->SetLODCount(0, 3);
  for (uint32_t i = 0; i < 3; ++i) {
    geometry->SetLODSag(0, i, levels[i].first);
    geometry->SetLODMaterial(0, i, FlatMaterial(levels[i].second).Get());
    geometry->SetLODPrimitiveCount(0, i, 1);
    geometry->GetLODPrimitive(0, i, 0) = quad;
  }
  vNode3D* node = AddNode(geometry);

  const struct {
    float first, second, radius;
    Pixel expected;
  } cases[] = {{4, 2, 1, kGreen},  {4, 2, 0.2f, kWhite}, {4, 2, 0.25f, kRed}, {4, 3, 1, kBlue},
               {6, 0.5f, 1, kRed}, {2, 1, 9, kWhite},    {0, 9, 9, kWhite},   {4, NAN, 1, kWhite}};
  // Where a level is drawn, it is the one with the largest sag not above second * radius: 2 * 1
  // picks 1.5, and 2 * 0.25 just reaches 0.5. At 2 * 0.2 = 0.4 no level fits and the geometry's
  // own white quad is drawn. In the rows 2, 1, 9 and 0, 9, 9 the product is greater than "first",
  // and white is drawn as well.
  for (const auto& [first, second, radius, expected] : cases) {
    Camera().SetSag(first, second);
    node->SetBoundingSphere({.radius = radius});
    EXPECT_TRUE(Render().IsFilledWith(expected)) << first << ' ' << second << ' ' << radius;
  }

  // Takes the geometry out of the pass altogether, levels included.
  geometry->SetFilterValue(0, kFilterB);
  EXPECT_TRUE(Render().IsFilledWith(kBlack));
}

TEST_F(GeometryDrawingTest, AGroupDrawsUpToItsFirstEmptySlot) {
  const auto column = [&](float i) { return MakeQuad({.left = i / 4 - 1, .right = i / 4 - 0.75f}); };
  // Two halves of one mesh, another mesh, and the first again: three runs.
  vPrimitive *lower = column(0), upper;
  // Keeps the first triangle of the quad. "upper" draws the second from the same vertices,
  // starting at vertex 3.
  lower->SetPrimitiveCount(3);
  lower->Prepare(true);
  upper.SetVertexStream(lower->GetVertexStream());
  upper.SetTopology(vGeometryTopology::Triangles);
  upper.SetStartVertex(3);
  upper.SetPrimitiveCount(3);
  upper.Prepare();
  ASSERT_EQ(upper.GetInputAssembly(), lower->GetInputAssembly());

  // The null ends the list, so column 2 stays black. The repeated "lower" covers pixels that are
  // already red, which leaves two columns of 8 pixels.
  const auto red = MakeGeometry(FlatMaterial(kRed), {lower, &upper, column(1), lower, nullptr, column(2)});
  const auto green = MakeGeometry(FlatMaterial(kGreen), {column(3)});
  const ZUN::vRefPtr<vRenderableGroup> group = vRenderableGroup::CreateInstance();
  group->SetRenderableCount(3);
  group->SetRenderable(0, red.Get());
  // Slot 1 of the renderable group stays empty, yet slot 2 is drawn: here, unlike in the list of
  // primitives, a gap does not end the drawing.
  group->SetRenderable(2, green.Get());
  AddNode(group);

  const Picture picture = Render();
  EXPECT_EQ(picture.Count(kRed), 2 * 8 * kSize);
  EXPECT_EQ(picture.Count(kGreen), 8 * kSize);
}

TEST_F(GeometryDrawingTest, SortGroupPriorityAndIdDecideWhatIsDrawnFirst) {
  // At equal depths the earlier draw wins.
  const auto red = MakeGeometry(FlatMaterial(kRed), {MakeQuad()}),
             blue = MakeGeometry(FlatMaterial(kBlue), {MakeQuad()});
  AddNode(red);
  AddNode(blue);
  SetPasses({ScenePass(R"("Filters": ["A"], "Sort": "None")")});
  EXPECT_EQ(Render().Centre(), kRed);
  // The lower id goes first, so blue with 0 now precedes red with 1.
  red->SetGeometryID(0, 0, 1);
  EXPECT_EQ(Render().Centre(), kBlue);
  // The sort group outweighs the id: red, still in group 0, is first again.
  blue->SetSortGroup(1);
  EXPECT_EQ(Render().Centre(), kRed);
  // The priority outweighs the sort group, and the lower one goes first.
  red->SetPriority(0, 0, 1);
  EXPECT_EQ(Render().Centre(), kBlue);

  SetPasses({ScenePass(R"("Filters": ["A"], "Sort": "StateSort")")});
  // With StateSort a group this high outweighs the priority: red is drawn first although its
  // priority is still 1.
  blue->SetSortGroup(1 << 20);
  EXPECT_EQ(Render().Centre(), kRed);
  red->SetSortGroup(2 << 20);
  EXPECT_EQ(Render().Centre(), kBlue);
}

}  // namespace
