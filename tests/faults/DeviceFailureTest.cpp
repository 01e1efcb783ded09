// The failures are made in the table through which the back-end calls Vulkan.

#include <gtest/gtest.h>

#include "faults/FirstFrame.h"
#include "graphics/vBackendManager.h"
#include "graphics/vRasterizerManager.h"
#include "graphics/vulkan/Vulkan.h"
#include "support/EngineTest.h"

namespace {

using Table = vk::DispatchLoaderDynamic;

/// Has one entry of the table answer `result` whenever `fails` says so.
template <auto entry>
struct Sabotage;

template <class... Arguments, VkResult (*Table::*entry)(Arguments...)>
struct Sabotage<entry> {
  static void Install(bool (*fails)(), VkResult result) {
    static const auto s_original = VULKAN_HPP_DEFAULT_DISPATCHER.*entry;
    static const auto s_fails = fails;
    static const auto s_result = result;
    VULKAN_HPP_DEFAULT_DISPATCHER.*
        entry = [](Arguments... arguments) { return s_fails() ? s_result : s_original(arguments...); };
  }
};

template <auto... entries>
void SabotageAll(bool (*fails)(), VkResult result) {
  (Sabotage<entries>::Install(fails, result), ...);
}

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

class LostDeviceTest : public test::EngineTest {};

TEST_F(LostDeviceTest, IsReportedOnceAndFramesStillEnd) {
  int lossCount = 0;
  vRasterizerManager::GetInstance()->RegisterCallback([&](handletd<vDevice>, vRasterizerManager::DeviceEvent event) {
    lossCount += event == vRasterizerManager::DeviceEvent::Lost;
  });
  AddQuad(FlatMaterial(test::pixels::kRed));
  ASSERT_EQ(Render().AtClip(0, 0), test::pixels::kRed);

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
  EXPECT_TRUE(image.pixels.empty()) << "a picture that was never drawn";
  EXPECT_EQ(lossCount, 1);

  s_isLost = false;
  TakeLog();
}

}  // namespace
