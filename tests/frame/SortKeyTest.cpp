/*
 * Pins down the bit layout of the 128-bit sort key and the order that follows from it. A small
 * description of a draw is passed to the generator, and the result is compared either with exact
 * bits, written as low half and then high half, or with the key of another draw. Depth orders,
 * state order, the draw-order switch and the later patching of a depth are covered.
 */
#include <algorithm>

#include "frame/vSortKey.h"
#include "kernel/vDrawOrder.h"
#include "support/EngineTest.h"

namespace {

using ZUN::vUInt128;
using enum vSortOrder::Type;

// The defaults let a case name just the fields it tests. Order, material and depth must stay the
// first three members, as later cases fill them by position.
struct Draw {
  vSortOrder::Type order = None;
  const vMaterial* material = nullptr;
  float depth = 0;
  uint16_t priority = 0;
  uint32_t group = 0;
  uint32_t index = 0;
  uint8_t subPriority = 0;
  uint32_t mesh = 0;
  bool first = false;
  bool unifiedVolume = false;
  uint16_t blendClass = 0;
  uint32_t drawOrder = 0;
};

vUInt128 Key(const Draw& d) {
  return vSortKey::Generate(d.priority, d.group, d.order, d.material, {}, d.depth, d.index, d.subPriority, d.mesh,
                            d.first, d.unifiedVolume, d.blendClass, d.drawOrder);
}

TEST(SortKeyTest, PlacesAndMasksEachField) {
  // Fields are cut to their width: priority 0xFFFF keeps 14 bits and blend class 6 keeps two,
  // giving 2. A unified volume overrides its class with 3. In the last case the index moves up one
  // bit to make room for the first flag, so 0x80000003 loses its top bit and becomes 7 with the
  // flag.
  const std::pair<Draw, vUInt128> cases[] = {
      {{.priority = 0xFFFF}, {0, 0x3FFFull << 38}},
      {{.blendClass = 6}, {0, 2ull << 52}},
      {{.group = 0xFF123456}, {0, 0x123456ull << 6}},
      {{.unifiedVolume = true, .blendClass = 1}, {0, 3ull << 52 | 1ull << 29}},
      {{.index = 0x89ABCDEF, .subPriority = 0xA5, .first = true, .drawOrder = 9}, {0x89ABCDEF00000001, 0xA5ull << 30}},
      {{.order = BackToFront, .depth = -1, .group = 0x123456, .index = 0x80000003, .first = true},
       {0xBF80000000000007, 0x123456ull << 14}},
  };
  for (const auto& [draw, expected] : cases) EXPECT_EQ(Key(draw), expected) << &draw - &cases[0].first;

  // The switch is global, so it is turned off again at the end for the tests that follow.
  ZUN::ActivateDrawOrder(true);
  // The draw order now takes the upper half and pushes the index down to the lower one, where the
  // first flag has no place.
  EXPECT_EQ(Key({.index = 4, .first = true, .drawOrder = 9}), (vUInt128{9ull << 32 | 4, 0}));

  // The earlier form knows no draw order, and its top reaches into the stage.
  vUInt128 direct;
  vSortKey::GenerateDirect(direct, 0, None, nullptr, {}, 0, 4, 0, 0, 0xFABC);
  EXPECT_EQ(direct, (vUInt128{4ull << 32 | 1, 0xABCull << 52}));
  vSortKey::GenerateDirect(direct, 0, BackToFront, nullptr, {}, 0, 4, 0, 0, 0);
  // Back to front, priority 0 fills its 14 bits with ones.
  EXPECT_EQ(direct.high, 0x3FFFull << 38);
  ZUN::ActivateDrawOrder(false);
}

TEST(SortKeyTest, PatchingOnlyOrsADepthIn) {
  const vUInt128 key{0x1'00000001, 0x1'00000001};
  // Depth 1 front to back and depth -1 back to front both encode as 0xBF800000. Old bits survive
  // the OR, so a key needs an empty depth field before it is patched.
  EXPECT_EQ(vSortKey::PatchSortKey(key, FrontToBack, 1), (vUInt128{key.low, 0x1'BF800001}));
  EXPECT_EQ(vSortKey::PatchSortKey(key, BackToFront, -1), (vUInt128{0xBF800001'00000001, key.high}));
  EXPECT_EQ(vSortKey::PatchSortKey(key, StateSort, 1), key);
}

TEST(SortKeyDeathTest, StateOrdersNeedAMaterial) {
  EXPECT_DEATH(Key({.order = StateSort}), "AssertionFailed:iMaterial != nullptr");
}

using MaterialSortKeyTest = test::EngineTest;

TEST_F(MaterialSortKeyTest, OrdersByDepthOrByState) {
  const Material material = FlatMaterial({}), other = FlatMaterial({});
  const float depths[] = {-1e9f, -1, -0.0f, 0.0f, 1e-20f, 1, 5, 1e9f};
  for (size_t i = 1; i < std::size(depths); ++i) {
    // The two keys also differ in material, which must not upset the order by depth. Even -0 and
    // +0 count as different depths.
    EXPECT_LT(Key({FrontToBack, material.Get(), depths[i - 1]}), Key({FrontToBack, other.Get(), depths[i]})) << i;
    EXPECT_GT(Key({BackToFront, nullptr, depths[i - 1]}), Key({BackToFront, nullptr, depths[i]})) << i;
  }

  // The draws of a material stay together, whatever their meshes.
  const vUInt128 low = Key({.order = StateSort, .material = material.Get(), .mesh = 0}),
                 high = Key({.order = StateSort, .material = material.Get(), .mesh = 0xFFFFFFFF}),
                 between = Key({.order = StateSort, .material = other.Get(), .mesh = 5});
  EXPECT_LT(low, high);
  // Which material sorts first is left open.
  EXPECT_TRUE(between < low || between > high);
}

TEST_F(MaterialSortKeyTest, AMaterialWithoutTechniqueStaysInItsPass) {
  const Material material = vMaterial::CreateInstance(nullptr);
  ASSERT_EQ(material->GetTechniqueIndex(), vMaterial::kNoTechnique);
  // The marker for no technique must not spill into the fields above the material's bits.
  EXPECT_EQ(Key({StateSort, material.Get()}).high >> 23, 0u);
  EXPECT_EQ(Key({FrontToBack, material.Get()}).low >> 48, 0u);
}

}  // namespace
