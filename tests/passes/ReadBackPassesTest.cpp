/*
 * Draws known colours into targets, lets passes copy them back from the GPU, and checks the words
 * that arrive in the picking and sparse texture managers. Data is there to query only after the
 * frame has finished, hence RunAndWait, and tests that use RunFrame alone do so to leave a
 * read-back under way. Picking maps are filed under a view, for which the fixture's own address
 * serves.
 */
#include <bit>

#include "PassTest.h"
#include "graphics/vGPUIDManager.h"
#include "graphics/vGraphicsCore.h"
#include "graphics/vSparseTextureManager.h"

namespace {

using namespace test;
using namespace test::pixels;
using testing::Each;
using testing::HasSubstr;

// Gives the pixel's four bytes as the single word in which a read-back delivers them.
uint32_t Word(Pixel pixel) { return std::bit_cast<uint32_t>(pixel); }

class ReadBackPassesTest : public PassTest {
 protected:
  /// Runs a frame, and lets its read-backs arrive.
  void RunAndWait() {
    RunFrame();
    vGraphicsCore::Commit(0, true);
  }

  void SetPickingPasses(const std::string& keys, const std::string& targetKeys = "") {
    m_options.pickingView = this;
    SetPasses({Pass("RenderSceneGraph", R"("Filters": ["A"], "RenderTargets": ["Ids"], "ClearColor": [0, 0, 0, 0])"),
               Pass("GPUPickingReadback", keys)},
              Target("Ids", targetKeys));
  }

  // No value means that there is no map or the position lies outside it, while 0 is a pixel of the
  // map where nothing was drawn.
  std::optional<uint32_t> Pick(uint32_t x, uint32_t y) const { return vGPUIDManager::GetInstance()->Pick(this, x, y); }
};

TEST_F(ReadBackPassesTest, EachFramesPickingMapArrivesWholeAndOnce) {
  m_renderBuffer = MakeRenderBuffer(640, 480);
  SetPickingPasses(R"("GPUPickingMap": "Ids")");
  const Material material = FlatMaterial(kRed);
  // Covers the lower right quarter, which is pixels (320, 240) to (639, 479); the checks below sit
  // on its corners and just outside.
  AddQuad(material, {.left = 0, .top = 0});

  // More frames than may be under way at once, so each map must have been handed back.
  for (uint8_t id = 1; id <= 2 * vGPUIDManager::kMaxPendingMaps; ++id) {
    // The colour differs in each frame, so a map left over from an earlier one is noticed.
    const Pixel drawn{id, 2, 3, 4};
    SetColor(material, drawn);
    RunAndWait();
    EXPECT_THAT((std::array{Pick(320, 240), Pick(639, 479)}), Each(Word(drawn)));
    EXPECT_THAT((std::array{Pick(319, 240), Pick(320, 239)}), Each(0u));
    EXPECT_FALSE(Pick(640, 0));
  }

  vGPUIDManager::GetInstance()->ForgetView(this);
  vGraphicsCore::Commit(0, true);
  EXPECT_FALSE(Pick(320, 240));
}

TEST_F(ReadBackPassesTest, AScaledPickingMapOutlivesItsPass) {
  SetPickingPasses(R"("GPUPickingMap": "Ids", "BackbufferScale": 0.5)", R"("Width": 0.5, "Height": 0.5)");
  AddQuad(FlatMaterial(kGreen), kRightHalf);
  RunFrame();
  // The passes are replaced while the map may still be on its way, and it must arrive all the
  // same.
  SetPasses({ScenePass()});
  RunAndWait();
  // Positions are given in back buffer pixels and scaled by 0.5: (31, 63) becomes (15, 31), the
  // last empty column of the 32 pixel wide map, and (32, 63) becomes (16, 31), the first green
  // one.
  EXPECT_EQ(Pick(31, 63), 0u);
  EXPECT_EQ(Pick(32, 63), Word(kGreen));
}

TEST_F(ReadBackPassesTest, NothingIsPickedWithoutAMapOrOptions) {
  SetPickingPasses(R"("GPUPickingMap": "Lost")");
  TakeLog();
  for (int frame = 0; frame < 2; ++frame) {
    RunAndWait();
    EXPECT_THAT(TakeLog(), HasSubstr("vPass_GPUPickingReadback"));
  }
  EXPECT_FALSE(Pick(0, 0));

  SetPasses({Clear("Ids", kRed), Pass("GPUPickingReadback", R"("GPUPickingMap": "Ids")")}, Target("Ids"));
  // Without options no view is named, so the valid map has nobody to go to.
  m_request.options = nullptr;
  RunAndWait();
  EXPECT_FALSE(Pick(0, 0));
  EXPECT_FALSE(vGPUIDManager::GetInstance()->Pick(nullptr, 0, 0));
}

TEST_F(ReadBackPassesTest, SparseFeedbackArrivesInWholeUnitsWhileASparseTextureExists) {
  vSparseTextureManager* manager = vSparseTextureManager::GetInstance();
  if (!manager) GTEST_SKIP() << "the device has no sparse residency";
  constexpr uint32_t kDevice = 0;
  m_renderBuffer = MakeRenderBuffer(5, 2);  // 40 bytes
  SetPasses({Clear("Wanted", kBlue), Pass("SyncSparseData", R"("SparseComputedMipmapData": "Wanted", "SkipFlag": 1)")},
            Target("Wanted"));
  // The bit stays set to the end, so the feedback expected below has to arrive in spite of the
  // pass's SkipFlag.
  m_options.skipMask.set(0);
  RunAndWait();
  EXPECT_TRUE(manager->GetFeedback(kDevice).empty());

  handletd<vTexture> sparse;
  manager->CreateTexture({.width = 256, .height = 256, .format = vTextureFormat::R8G8B8A8_UNORM}, &sparse);
  // One frame more than there are requests, so at least one request must have been handed back and
  // used again. Had the pool run dry, the log would not be empty.
  for (uint32_t frame = 0; frame <= vSparseTextureManager::kMaxRequests; ++frame) RunAndWait();
  EXPECT_THAT(manager->GetFeedback(kDevice), testing::AllOf(testing::SizeIs(2), Each(Each(Word(kBlue)))));
  EXPECT_EQ(TakeLog(), "");

  // Takes all the requests and keeps them, so that the pass finds none left in the next frame.
  for (uint32_t i = 0; i < vSparseTextureManager::kMaxRequests; ++i) manager->GetReadBackRequest(0, kDevice, 1);
  RunAndWait();
  EXPECT_THAT(TakeLog(), HasSubstr("No more available Readback resources"));
  manager->DeleteTexture(sparse);
}

}  // namespace
