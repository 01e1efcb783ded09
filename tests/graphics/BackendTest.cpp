/*
 * Exercises the graphics backend as a whole: starting, ending and restarting it, the lifetime of
 * its resources over many frames, and the managers for profiling, picking, sparse feedback and
 * interop textures. Most tests record work into the current batch and then commit it. A commit
 * with true as its second argument is used where the results are checked straight afterwards, one
 * with false where frames should simply follow each other.
 */
#include <cstdlib>
#include <thread>

#include "graphics/Drawing.h"
#include "graphics/vBackendManager.h"
#include "graphics/vCapabilitiesManager.h"
#include "graphics/vGPUIDManager.h"
#include "graphics/vInteropDevice.h"
#include "graphics/vRasterizerManager.h"
#include "graphics/vSparseTextureManager.h"
#include "kernel/vProfilerManager.h"
#include "support/LogCapture.h"

using namespace vGraphicsCore;
using namespace test;
using namespace test::pixels;
using testing::ElementsAre;

namespace {

using BackendTest = Drawing;

// This uses no fixture, because the backend must not be running before the failing start.
TEST(BackendStartTest, WithoutAUsableDeviceItSaysWhatToInstall) {
  const LogCapture log;
  setenv("VRENDER_DEVICE", "no such device", 1);
  EXPECT_FALSE(vBackendManager::Initialize());
  // Removed at once, or later tests in this process would look for the same missing device.
  unsetenv("VRENDER_DEVICE");
  EXPECT_TRUE(log.Contains("mesa-vulkan-drivers"));
  EXPECT_TRUE(log.Contains("is not the one that VRENDER_DEVICE names"));
  EXPECT_EQ(vRasterizerManager::GetInstance(), nullptr);
}

TEST_F(BackendTest, CallsAfterTheEndAreHarmlessAndOldHandlesStayDead) {
  const Target old = MakeTarget(2);
  DrawStrip({old.state, Fill(kRed)});
  vBackendManager::Terminate();

  // From here to the restart there is no backend: deletes and commits do nothing, and creation
  // returns a null handle.
  DeleteTexture(nullptr, old.color);
  vCmdGroupManager::Delete(old.state);
  Commit(0, true);
  EXPECT_FALSE(MakeTexture({.width = 1, .height = 1, .format = vTextureFormat::R8_UNORM}));
  EXPECT_EQ(Batch(), nullptr);

  ASSERT_TRUE(vBackendManager::Initialize({.validation = true}));
  // Made before the old handle is deleted, so that a handle matched by its place alone would
  // destroy this new frame buffer.
  const Target target = MakeTarget(2);
  DeleteFrameBuffer(nullptr, old.frameBuffer);
  Commit(0, true);
  DrawStrip({target.state, Fill(kGreen)});
  EXPECT_TRUE(Grab(target.frameBuffer).IsFilledWith(kGreen));
}

TEST_F(BackendTest, AThousandFramesOfCreatingAndDeletingLeaveTheCountsFlat) {
  // Built once outside the frame, so the program is part of the settled counts.
  const State program = Shade("color = texture(map, coordinates);", "layout(binding = 0) uniform sampler2D map;");
  const auto frame = [&] {
    const Target target = MakeTarget(4);
    const auto map =
        MakeTexture({.width = 1, .height = 1, .format = vTextureFormat::R8G8B8A8_UNORM}, std::vector{kRed});
    handletd<vSampler> sampler;
    CreateSampler(nullptr, {}, &sampler);
    const uint64_t value = vDescriptorSet::TextureWithSamplerValue(map, sampler);
    // Binding 0 here matches the binding of the sampler in the shader.
    const uint32_t code = vDescriptorSet::Code(vDescriptorSet::Kind::TextureWithSampler, 0);
    handletd<vDescriptorSet> set;
    CreateDescriptorSet(nullptr, {.values = {&value, 1}, .codes = {&code, 1}}, &set);
    vCommandData_BlendState blend;
    CreateBlendState(nullptr, {}, &blend.state);
    vStateRecorder recorder;
    recorder.SetDescriptorSet(vDescriptorSet::EBindPoint::MaterialResources, set);
    recorder.SetBlendState(blend);
    State state;
    // This state is not deleted by hand like the others; its lifetime ends with NextFrame.
    vCmdGroupManager::CreateStateCommand(recorder, state, vCmdGroupManager::kFrameLifetime);

    DrawStrip({target.state, program, state});
    // The deletes come before the commit, while the recorded draw still uses these resources.
    for (const auto texture : {target.color, target.depth, map}) DeleteTexture(nullptr, texture);
    DeleteFrameBuffer(nullptr, target.frameBuffer);
    DeleteSampler(nullptr, sampler);
    DeleteDescriptorSet(nullptr, set);
    DeleteBlendState(nullptr, blend.state);
    vCmdGroupManager::Delete(target.state);
    Commit(0, false);
    vCmdGroupManager::NextFrame();
  };

  // The first ten frames let pools and frames in flight reach their steady size before the counts
  // are taken.
  for (int i = 0; i < 10; ++i) frame();
  const vBackendManager::Statistics settled = vBackendManager::GetStatistics();
  for (int i = 0; i < 1000; ++i) frame();
  const vBackendManager::Statistics after = vBackendManager::GetStatistics();
  EXPECT_THAT(after, testing::FieldsAre(settled.objects, settled.memoryAllocations, settled.memoryInUse));
  // The count covers the latest frame alone, not the 1010 draws so far.
  EXPECT_EQ(vBackendManager::GetDrawCount(), 1u);

  FlushAndRefreshMemory();
  // Memory kept for reuse shows up as in use until it is flushed.
  EXPECT_LT(vBackendManager::GetStatistics().memoryInUse, settled.memoryInUse);
}

TEST_F(BackendTest, TimersAndMarkersNeedNotNest) {
  ZUN::Profiler::InitProfiler();
  ZUN::vProfilerManager::GetInstance()->EnableProfiling(true);
  const auto outer = ZUN::Profiler::RegisterName("outer");
  const auto inner = ZUN::Profiler::RegisterName("inner");
  const auto unfinished = ZUN::Profiler::RegisterName("unfinished");

  // Nothing stops this timer, as the two stops below close the two started after it. It must
  // therefore report no calls.
  StartTimer(Batch(), {}, unfinished);
  StartTimer(Batch(), NextKey(), outer);
  // This pop has no push before it, and the push that follows is not popped.
  PopMarker(Batch(), NextKey());
  PushMarker(Batch(), NextKey(), {{"open"}});
  StartTimer(Batch(), NextKey(), inner);
  DrawStrip({MakeTarget(2).state, Fill(kRed)});
  // The stops are recorded against their key order: the one with high half 2 comes before the one
  // with high half 1.
  StopTimer(Batch(), {0, 2});
  StopTimer(Batch(), {0, 1});
  // Waiting here lets the device's times arrive before the profiler is flushed.
  Commit(0, true);
  ZUN::Profiler::FlushProfiler();

  const auto calls = [](auto name) { return ZUN::vProfilerManager::GetInstance()->GetTiming(name).calls; };
  EXPECT_THAT((std::array{calls(outer), calls(inner), calls(unfinished)}), ElementsAre(1, 1, 0));
  ZUN::Profiler::TerminateProfiler();

  uint32_t used = 0;
  EXPECT_EQ(vCapabilitiesManager::GetInstance()->GetMemoryUsage(0, used), kStatusOk);
  EXPECT_GT(used, 0u);
  // The tests run on one device, index 0, so index 1 is refused.
  EXPECT_EQ(vCapabilitiesManager::GetInstance()->GetGPUUsage(1, used), kStatusFail);
}

TEST_F(BackendTest, PickingMapsArriveByTicketAndFollowTheirScale) {
  vGPUIDManager& manager = *vGPUIDManager::GetInstance();
  const auto map =
      MakeTexture({.width = 2, .height = 2, .format = vTextureFormat::R32_UINT}, std::vector<uint32_t>{1, 2, 3, 4});
  const void* view = &manager;
  uint32_t ticket = 0;
  void* memory = manager.GetReadbackData(view, 2, 2, 0.5f, ticket);
  ZUN::vUInt128 key;
  ReadBack(Batch(), key, {map, 0, vTextureClientDataType::Texel32, 16},
           {[&] { manager.OnReadbackComplete(view, ticket); }, memory});
  // The read-back is merely recorded so far, so there is no map to pick from.
  EXPECT_EQ(manager.Pick(view, 0, 0), std::nullopt);
  Commit(0, true);

  // Positions are multiplied by the scale 0.5: (3, 1) falls on texel (1, 0), which holds 2, and
  // (1, 2) on texel (0, 1), which holds 3. Position 4 gives column 2, outside the map.
  EXPECT_EQ(manager.Pick(view, 3, 1), 2u);
  EXPECT_EQ(manager.Pick(view, 1, 2), 3u);
  EXPECT_EQ(manager.Pick(view, 4, 0), std::nullopt);
  // The finished map above no longer counts as pending, so the full number of requests is
  // available.
  for (uint32_t i = 0; i < vGPUIDManager::kMaxPendingMaps; ++i)
    EXPECT_TRUE(manager.GetReadbackData(view, 1, 1, 1, ticket));
  EXPECT_FALSE(manager.GetReadbackData(view, 1, 1, 1, ticket));
}

TEST(SparseFeedbackTest, RequestsAreLimitedAndReused) {
  vSparseTextureManager manager;
  vSparsePrepassRequest* request = nullptr;
  for (uint32_t i = 0; i < vSparseTextureManager::kMaxRequests; ++i) request = manager.GetReadBackRequest(0, 1, 2);
  ASSERT_EQ(request->size, 2u);
  EXPECT_FALSE(manager.GetReadBackRequest(0, 1, 2));

  static_cast<uint32_t*>(request->destination)[5] = 9;
  // Disposing of a request turns its data into feedback and frees its place for the next one.
  manager.DisposeReadBackRequest(request);
  EXPECT_TRUE(manager.GetReadBackRequest(0, 1, 2));
  // The feedback comes in groups of four words, so word 5 is the second entry of the second group.
  EXPECT_THAT(manager.GetFeedback(1), ElementsAre(ElementsAre(0, 0, 0, 0), ElementsAre(0, 9, 0, 0)));
}

TEST_F(BackendTest, AnInteropTextureOwnsItsTexture) {
  handlep<vInteropTexture> shared;
  vInteropDevice::CreateInteropTexture({2, 2, vTextureFormat::R8G8B8A8_UNORM}, &shared);
  const auto frameBuffer = MakeFrameBuffer({{0, vInteropDevice::GetRstTexture(shared)}});
  // The device's write has to lie between Lock and Unlock.
  vInteropDevice::Lock(shared, vInteropDevice::Access::Write);
  Clear({Into(frameBuffer)}, {0, 0, 1, 1});
  vInteropDevice::Unlock(shared, vInteropDevice::Access::Write);
  EXPECT_TRUE(Grab(frameBuffer).IsFilledWith(kBlue));

  const uint32_t objects = vBackendManager::GetStatistics().objects;
  vInteropDevice::DeleteInteropTexture(shared);
  // Deleting twice must release the texture once, hence one object fewer.
  vInteropDevice::DeleteInteropTexture(shared);
  Commit(0, true);
  EXPECT_EQ(vBackendManager::GetStatistics().objects, objects - 1);
}

TEST_F(BackendTest, OtherThreadsMakeResourcesWhileFramesRun) {
  const Target target = MakeTarget(2);
  const State red = Fill(kRed);
  // Sized in advance, so the loader writes into elements that do not move. They are read after the
  // join.
  std::vector<handletd<vBuffer>> buffers(200);
  std::jthread loader([&] {
    for (uint32_t i = 0; i < buffers.size(); ++i) {
      buffers[i] = MakeBuffer<uint32_t>({0});
      UpdateBuffer(nullptr, buffers[i], &i, 0, sizeof i);
      // State commands are created and deleted on this thread too, while the main thread draws
      // with others.
      vCmdGroupManager::Delete(Into(target.frameBuffer));
    }
  });
  for (int frame = 0; frame < 50; ++frame) {
    DrawStrip({target.state, red});
    Commit(0, false);
  }
  loader.join();
  for (const uint32_t i : {0, 77, 199}) EXPECT_THAT(ReadBuffer<uint32_t>(buffers[i], 1), ElementsAre(i));
}

}  // namespace
