/*
 * Draws 10,000 frames while nodes, size, passes and shaders keep changing, and checks that memory
 * and object counts stop growing. RunRound plays the same 1,000-frame script each time, so the
 * ends of two rounds can be compared directly. After two warm-up rounds the test notes the counts,
 * then compares the back-end's statistics and the Vulkan objects exactly after each round, and the
 * heap once at the end.
 */
#include <gtest/gtest.h>

#include <deque>

#include "core/vResourceManager.h"
#include "faults/HeapMeter.h"
#include "faults/VulkanEntries.h"
#include "graphics/vBackendManager.h"
#include "graphics/vGraphicsCore.h"
#include "host/Engine.h"
#include "shaders/vShaderBuilder.h"
#include "support/LogCapture.h"
#include "support/Paths.h"
#include "support/Picture.h"
#include "support/TriangleScene.h"

namespace {

constexpr uint32_t kFrameCount = 10'000;
/// Every period below divides it, so that the engine is in the same state at the end of each round.
constexpr uint32_t kFramesPerRound = 1000;
constexpr uint32_t kWarmUpRounds = 2;
// In a round that makes 250 new nodes, 50 resizes, 20 changes of passes and 2 shader reloads.
constexpr uint32_t kNodePeriod = 4, kResizePeriod = 20, kRuntimePeriod = 50, kReloadPeriod = 500;
constexpr size_t kNodeCount = 4;
/// Less than the smallest heap block for each frame that is measured.
constexpr int64_t kHeapTolerance = 32 << 10;

/// Runs without the validation layer, which would take most of the time.
class SoakTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_engine) << m_log.Text();
    // Wraps the entries after the engine has started, so objects made before are missing and only
    // differences in the count mean anything.
    test::VulkanObjectCount::Install();
    m_scene = test::TriangleScene::Create();
    ASSERT_TRUE(m_scene);
    vPassSystemDesc::ReadFiltersFromBuffer(m_passes, R"({"Filters": ["A"]})");
    vPassSystemDesc::ReadResourceSetFromBuffer(m_passes, R"({"Resources": [{"Name": "Color", "Type": "RenderTarget",
      "Format": "R8G8B8A8_UNORM", "SizeReference": "BackBuffer", "Width": 1, "Height": 1}]})");
    vPassSystemDesc::ReadLayersConfigFromBuffer(m_passes, R"({"Main": [
      {"Action": "RenderSceneGraph", "Filters": ["A"], "RenderTargets": ["Color"], "ClearColor": [1, 0, 0, 1]},
      {"Action": "Blit", "Src": "Color", "Dst": "BackBuffer"}]})");
  }

  /// With a geometry, a material and a texture of its own.
  void ReplaceOldestNode() {
    const test::Pixel texel = test::pixels::kGreen;
    const ZUN::vSmartPtr texture =
        vTextureResource::CreateInstance({.width = 1, .height = 1, .format = vTextureFormat::R8G8B8A8_UNORM},
                                         {.data = vDataBlob::View(&texel, sizeof texel)});
    const ZUN::vSmartPtr material =
        vMaterial::CreateInstance(dynamic_cast<vEffect*>(vResourceManager::GetInstance()->Get("Effect", "Unlit")));
    material->EnableOption("Textured");
    material->SetParameterTexture("ColorMap", texture.Get());
    m_nodes.push_back(m_scene->AddNode(material.Get()));
    if (m_nodes.size() > kNodeCount) m_nodes.pop_front();
  }

  void RunRound() {
    for (uint32_t frame = 0; frame < kFramesPerRound; ++frame) {
      // Frame 0 meets every period, which gives the first draw its node, size and passes.
      if (frame % kNodePeriod == 0) ReplaceOldestNode();
      // Frame 100 is resize 5, to 13 by 8. A round ends with resize 49, at 8 by 12, whatever came
      // before.
      if (frame % kResizePeriod == 0) m_scene->Resize(8 + frame / kResizePeriod % 7, 8 + frame / kResizePeriod % 5);
      if (frame % kRuntimePeriod == 0) m_scene->SetPasses(m_passes);
      if (frame % kReloadPeriod == 0) vShaderBuilder::Instance()->ReloadEffect("Unlit");

      vCapturedImage image;
      const bool isLast = frame + 1 == kFramesPerRound;
      ASSERT_TRUE(m_scene->Draw(isLast ? &image : nullptr));
      if (isLast) {
        ASSERT_EQ(test::Picture(image).AtClip(0, 0), test::pixels::kGreen);
      }
    }
    vGraphicsCore::Commit(0, true);
  }

  // Members die in reverse order: nodes, scene and engine go before the meter takes its allocator
  // away. The log precedes the engine to catch the messages of its start.
  test::HeapMeter m_heap;
  test::LogCapture m_log;
  std::unique_ptr<example::Engine> m_engine = example::Engine::Start({test::DataDir()});
  vPassSystemDesc m_passes;
  std::unique_ptr<test::TriangleScene> m_scene;
  std::deque<vNode3D::Ptr> m_nodes;
};

TEST_F(SoakTest, KeepsMemoryAndObjectCountsFlat) {
  // A fatal failure leaves only RunRound, so the macro is needed to end the test as well.
  for (uint32_t round = 0; round < kWarmUpRounds; ++round) ASSERT_NO_FATAL_FAILURE(RunRound());
  const vBackendManager::Statistics before = vBackendManager::GetStatistics();
  const int64_t heapBefore = m_heap.Read();
  const int64_t vulkanObjectsBefore = test::VulkanObjectCount::Get();

  for (uint32_t round = kWarmUpRounds; round < kFrameCount / kFramesPerRound; ++round) {
    ASSERT_NO_FATAL_FAILURE(RunRound());
    const vBackendManager::Statistics now = vBackendManager::GetStatistics();
    ASSERT_EQ(now.objects, before.objects) << "round " << round;
    ASSERT_EQ(now.memoryAllocations, before.memoryAllocations) << "round " << round;
    ASSERT_EQ(now.memoryInUse, before.memoryInUse) << "round " << round;
    ASSERT_EQ(test::VulkanObjectCount::Get(), vulkanObjectsBefore) << "round " << round;
  }
  // Eight measured rounds make 8,000 frames, so 32,768 bytes allow about 4 bytes a frame, and a
  // block leaked in each would go over.
  EXPECT_LE(m_heap.Read(), heapBefore + kHeapTolerance);
  EXPECT_EQ(m_log.Text(), "");
}

}  // namespace
