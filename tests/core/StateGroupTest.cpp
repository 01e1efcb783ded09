/*
 * Checks that equal state descriptions give the same shared object, that clearing the maps does
 * not upset objects still held, and that the states have the right effect on pixels. State
 * resources are created from descriptions and combined into a state group, whose render state is
 * then handed to a draw. The last test draws two overlapping quads per case and compares the
 * picture with stripes painted in order, later ones covering earlier ones.
 */
#include <cmath>

#include "core/vStateGroup.h"
#include "support/MeshTest.h"

namespace {

using test::Stripe;
using StateGroup = test::MeshTest;

TEST_F(StateGroup, DescriptionsShareAResourceUnlessAMemberInUseDiffers) {
  auto blend = vBlendState::Desc::Default();
  blend.renderTargetCount = 1;
  const auto* firstBlend = vBlendStateResource::CreateInstance(blend);
  // With one render target in use, a change to target 3 does not count, while the same change to
  // target 0 below does.
  blend.renderTargets[3].blendEnable = true;
  EXPECT_EQ(vBlendStateResource::CreateInstance(blend), firstBlend);
  blend.renderTargets[0].blendEnable = true;
  EXPECT_NE(vBlendStateResource::CreateInstance(blend), firstBlend);

  auto depth = vDepthStencilState::Desc::Default();
  const auto* firstDepth = vDepthStencilStateResource::CreateInstance(depth);
  depth.definedMask = 1;
  EXPECT_EQ(vDepthStencilStateResource::CreateInstance(depth), firstDepth);
  depth.backFace.definedMask = 1;
  EXPECT_NE(vDepthStencilStateResource::CreateInstance(depth), firstDepth);

  auto rasterizer = vRasterizerState::Desc::Default();
  auto* firstRasterizer = vRasterizerStateResource::CreateInstance(rasterizer);
  // Negative zero equals zero but has other bits, so comparing or hashing raw bytes would create a
  // second resource here.
  rasterizer.depthBias = -0.0f;
  EXPECT_EQ(vRasterizerStateResource::CreateInstance(rasterizer), firstRasterizer);
  rasterizer.conservative = true;
  EXPECT_NE(vRasterizerStateResource::CreateInstance(rasterizer), firstRasterizer);

  const auto group = vStateGroup::CreateInstance({.rasterizer = firstRasterizer});
  EXPECT_EQ(vStateGroup::CreateInstance({.rasterizer = firstRasterizer}), group);
  EXPECT_NE(vStateGroup::CreateInstance({.rasterizer = firstRasterizer, .viewport = {.width = 1}}), group);
  // NaN is neither less nor greater than 1, so an ordering built on less-than alone would take
  // these two groups for the same.
  const auto unordered = vStateGroup::CreateInstance({.viewport = {.width = NAN}, .viewportEnabled = true});
  EXPECT_NE(vStateGroup::CreateInstance({.viewport = {.width = 1}, .viewportEnabled = true}), unordered);
}

TEST_F(StateGroup, WhatIsHeldAcrossAClearLeavesItsSuccessorAlone) {
  const auto desc = vBlendState::Desc::Default();
  auto older = vStateGroup::CreateInstance({.blend = vBlendStateResource::CreateInstance(desc)});
  vStateGroup::ClearStateGroups();
  vBlendStateResource::ClearMap();

  ZUN::vSmartPtr<vBlendStateResource> newer = vBlendStateResource::CreateInstance(desc);
  EXPECT_NE(newer.Get(), older->GetBlendStateResource());
  // The old group releases the old blend state here. Its removal must not take out the entry that
  // `newer` now has under the same description.
  older = nullptr;
  EXPECT_EQ(vBlendStateResource::CreateInstance(desc), newer.Get());

  const auto handle = newer->GetRstHandle();
  newer = nullptr;
  EXPECT_NE(vBlendStateResource::CreateInstance(desc)->GetRstHandle(), handle);
}

TEST_F(StateGroup, OverlappingQuadsShowBlendDepthCullAndScissor) {
  auto additive = vBlendState::Desc::Default();
  additive.renderTargetCount = 1;
  additive.renderTargets[0].blendEnable = true;
  additive.renderTargets[0].colorDstFactor = vBlendState::Factor::One;
  auto reversedDepth = vDepthStencilState::Desc::Default();
  reversedDepth.depthFunc = vCompareFunc::Greater;
  auto noDepth = vDepthStencilState::Desc::Default();
  noDepth.depthTest = false;
  auto cullFront = vRasterizerState::Desc::Default();
  cullFront.cullMode = vRasterizerState::CullMode::Front;
  auto scissored = vRasterizerState::Desc::Default();
  scissored.scissor = true;

  const auto depthState = vDepthStencilStateResource::CreateInstance;
  const auto rasterizerState = vRasterizerStateResource::CreateInstance;
  const auto tested = vStateGroup::CreateInstance({.depthStencil = depthState(vDepthStencilState::Desc::Default())});

  const Stripe near{0, 5, {100, 0, 0, 255}, -0.5f};
  const Stripe far{3, 8, {0, 50, 0, 255}, 0.5f};
  // The quads share columns 3 to 5. "only behind" draws the far quad there alone, since 0.5 is
  // greater than the near quad's -0.5 but not than the cleared depth. "added" sums the colours in
  // those columns: 100 red and 50 green. "moved" shifts the far quad by 3, from 3 to 6, and the
  // target cuts it off at column 8.
  const struct {
    const char* name;
    vStateGroup::Desc farState;
    std::vector<Stripe> expected;
  } kCases[] = {
      {"hidden", {.depthStencil = tested->GetDepthStencilStateResource()}, {far, near}},
      {"only behind", {.depthStencil = depthState(reversedDepth)}, {near, {3, 5, far.color}}},
      {"added",
       {.blend = vBlendStateResource::CreateInstance(additive), .depthStencil = depthState(noDepth)},
       {near, far, {3, 5, {100, 50, 0, 255}}}},
      {"culled", {.rasterizer = rasterizerState(cullFront), .depthStencil = depthState(noDepth)}, {near}},
      {"scissored",
       {.rasterizer = rasterizerState(scissored), .scissor = {6, 0, 1, kSize}, .scissorEnabled = true},
       {near, {6, 7, far.color}}},
      {"moved", {.viewport = {3, 0, kSize, kSize, 0, 1}, .viewportEnabled = true}, {near, {6, 8, far.color}}},
  };
  const vPrimitive nearPrimitive = MakePrimitive({near});
  const vPrimitive farPrimitive = MakePrimitive({far});
  for (const auto& c : kCases) {
    // The near quad goes first with the depth test on, so its depth is there for the far quad to
    // be tested against.
    Draw(nearPrimitive, tested->GetRstState());
    Draw(farPrimitive, vStateGroup::CreateInstance(c.farState)->GetRstState());
    EXPECT_EQ(Finish(), Paint(c.expected)) << c.name;
  }
}

}  // namespace
