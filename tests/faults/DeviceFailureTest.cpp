/*
 * Makes Vulkan calls fail by replacing entries of the back-end's dispatch table. Two death tests
 * pass their replacements to SweepFirstFrame, which installs them in a new process for each
 * failing call. The third test stays in the test's own process and uses the engine fixture, where
 * a flag turns the loss of the device on and off between frames.
 */
#include <gtest/gtest.h>

#include "faults/FirstFrame.h"
#include "faults/VulkanEntries.h"
#include "graphics/vBackendManager.h"
#include "graphics/vRasterizerManager.h"
#include "support/EngineTest.h"

namespace {

using test::SabotageAll;
using Table = test::VulkanTable;

// Submitting and both kinds of waiting report the loss, so the engine meets it whichever it calls
// first.
void LoseDeviceWhen(bool (*isLost)()) {
  SabotageAll<&Table::vkQueueSubmit2, &Table::vkQueueWaitIdle, &Table::vkWaitSemaphores>(isLost, VK_ERROR_DEVICE_LOST);
}

TEST(CreationFailureDeathTest, IsReportedDuringLoadAndFirstFrame) {
  const auto install = [] {
    SabotageAll<&Table::vkAllocateCommandBuffers, &Table::vkAllocateDescriptorSets, &Table::vkAllocateMemory,
                &Table::vkBeginCommandBuffer, &Table::vkBindBufferMemory, &Table::vkBindImageMemory,
                &Table::vkCreateBuffer, &Table::vkCreateBufferView, &Table::vkCreateCommandPool,
                &Table::vkCreateComputePipelines, &Table::vkCreateDescriptorPool, &Table::vkCreateDescriptorSetLayout,
                &Table::vkCreateGraphicsPipelines, &Table::vkCreateImage, &Table::vkCreateImageView,
                &Table::vkCreatePipelineLayout, &Table::vkCreateQueryPool, &Table::vkCreateSampler,
                &Table::vkCreateSemaphore, &Table::vkCreateShaderModule, &Table::vkEndCommandBuffer,
                &Table::vkMapMemory>(test::Fault::Strikes, VK_ERROR_OUT_OF_DEVICE_MEMORY);
  };
  test::SweepFirstFrame({.install = install, .maxRuns = 64, .isValidated = true});
}

// Each allocation of device memory and each mapping of it fails in turn, a mapping as the software device fails it.
TEST(MemoryFailureDeathTest, IsReportedDuringLoadAndFirstFrame) {
  const auto install = [] {
    SabotageAll<&Table::vkAllocateMemory>(test::Fault::Strikes, VK_ERROR_OUT_OF_DEVICE_MEMORY);
    test::MapNowhereWhen(test::Fault::Strikes);
  };
  test::SweepFirstFrame({.install = install, .maxRuns = 100, .isValidated = true});
}

class LostDeviceTest : public test::EngineTest {};

TEST_F(LostDeviceTest, IsReportedOnceAndFramesStillEnd) {
  int lossCount = 0;
  vRasterizerManager::GetInstance()->RegisterCallback([&](handletd<vDevice>, vRasterizerManager::DeviceEvent event) {
    lossCount += event == vRasterizerManager::DeviceEvent::Lost;
  });
  AddQuad(FlatMaterial(test::pixels::kRed));
  ASSERT_EQ(Render().AtClip(0, 0), test::pixels::kRed);

  // Static, since the lambda below may capture nothing if it is to become a plain function
  // pointer.
  static bool s_isLost = true;
  LoseDeviceWhen([] { return s_isLost; });
  RunFrame();
  EXPECT_THAT(TakeLog(), testing::HasSubstr("the device is lost"));

  AddQuad(TexturedMaterial(MakeTexture({test::pixels::kGreen})));
  for (int frame = 0; frame < 4; ++frame) RunFrame();
  vCapturedImage image;
  vSyncedCaptureDescription capture;
  capture.destination = &image;
  vRenderManager::Render(m_request);
  vRenderManager::ExecuteRequests(nullptr, &capture);
  // The image starts empty and must stay so: a lost device has no picture to hand out.
  EXPECT_TRUE(image.pixels.empty()) << "a picture that was never drawn";
  // Six frames have run since the loss, but the callback may hear of it once.
  EXPECT_EQ(lossCount, 1);

  // The replaced entries stay in the table; with the flag down they pass calls on to the driver
  // again, those of the teardown included.
  s_isLost = false;
  TakeLog();
}

}  // namespace
