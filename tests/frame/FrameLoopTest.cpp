/*
 * Queues requests with vRenderManager::Render, runs them with ExecuteRequests and reads the target
 * buffers back. The fixture's own Render and RunFrame do the same for m_request, and run whatever
 * else is already queued along with it. Around that path the tests put aborts, captures, failing
 * allocations, culling systems, buffer updates, profiling and restarts. DataUpdateTest adds a quad
 * coloured from a buffer, which LongRunTest reuses to look for growth over many frames.
 */
#include <malloc.h>

#include <functional>

#include "frame/vPushContext.h"
#include "graphics/vBackendManager.h"
#include "graphics/vDeviceManager.h"
#include "graphics/vRasterizerManager.h"
#include "kernel/vProfilerManager.h"
#include "passes/vPassResourceManager.h"
#include "shaders/vShaderBuilder.h"
#include "support/EngineTest.h"
#include "support/FailingAllocator.h"

namespace {

using namespace test;
using namespace test::pixels;
using testing::ElementsAre;
using testing::HasSubstr;

class FrameLoopTest : public EngineTest {
 protected:
  /// A copy of the request that draws another filter into a buffer of its own.
  vRenderRequest RequestFor(const char* filter, handletd<vRenderBuffer> buffer) {
    // Scene, options, device and cameras stay those of m_request; only the runtime, with its
    // passes and target, is new.
    vRenderRequest request = m_request;
    // The filter is pasted into the description as it is, so "B" becomes "Filters": ["B"]. It must
    // hold no character that JSON would need escaped.
    request.passSystemRuntime = vPassSystemRuntime::CreateInstance(
        DescribePasses({ScenePass(std::string(R"("Filters": [")") + filter + R"("])")}), buffer);
    return request;
  }
};

/// Counts its own deletions.
struct Witness : vRenderRequest::OwnedObject {
  explicit Witness(int& count) : deletions(count) {}
  ~Witness() override { ++deletions; }
  // Refers to the test's counter, which has to outlive the witness because the destructor writes
  // to it.
  int& deletions;
};

/// A host's culling system that does what the test says when it meets a request.
struct Interceptor : vCullingSystem {
  using Ref = vRecyclePoolRef<vPushContext>;

  void Clear() override {}
  void Cull(vPushContext&) const override {}
  // The manager goes on with the context returned here, which need not be the one passed in. The
  // function must be set before a frame runs, as calling an empty one throws.
  Ref PreCull(Ref context) override { return onPreCull(context); }

  std::function<Ref(Ref)> onPreCull;
};

TEST_F(FrameLoopTest, DrawsATriangleUpright) {
  // The legs are 2 and 1.5 units long, so the area is 1.5 of the 4 units of clip space, or 3/8 of
  // the target: 1536 pixels. The tolerance of 32 is for the sloping edge.
  AddNode(MakeGeometry(FlatMaterial(kRed), {MakeTriangles({{-1, -1, 0}, {1, -1, 0}, {-1, 0.5f, 0}})}));
  const Picture picture = Render();

  // The sloping edge is at y = 0.425 for x = -0.9, between the two points tested there. Upside
  // down, the point at 0.7, -0.9 would be black and the one at -0.9, 0.6 red.
  EXPECT_EQ(picture.AtClip(-0.9, 0.3), kRed);
  EXPECT_EQ(picture.AtClip(0.7, -0.9), kRed);
  EXPECT_EQ(picture.AtClip(-0.9, 0.6), kBlack);
  EXPECT_EQ(picture.AtClip(0.5, 0), kBlack);
  EXPECT_NEAR(picture.Count(kRed), kSize * kSize * 3 / 8, kSize / 2);
  EXPECT_EQ(picture.Count(kRed) + picture.Count(kBlack), kSize * kSize);
}

TEST_F(FrameLoopTest, EachRequestFillsItsOwnTargetUnlessAborted) {
  const Material red = FlatMaterial(kRed);
  AddQuad(red, {}, kFilterA);
  AddQuad(FlatMaterial(kGreen), {}, kFilterB);
  const handletd<vRenderBuffer> second = MakeRenderBuffer(16, 8), third = MakeRenderBuffer();
  vRenderRequest onOtherDevice = RequestFor("B", third);
  onOtherDevice.device = vDeviceManager::GetInstance()->GetDevice(1);

  // Render returns the request's place in the queue, counted from 0. That number is what
  // AbortRequest takes.
  EXPECT_EQ(vRenderManager::Render(m_request), 0u);
  EXPECT_EQ(vRenderManager::Render(RequestFor("B", second)), 1u);
  EXPECT_EQ(vRenderManager::Render(onOtherDevice), 2u);
  // Neither number belongs to a queued request, so all three must still be drawn.
  vRenderManager::AbortRequest(3);
  vRenderManager::AbortRequest(vRenderManager::kInvalidRequest);
  vRenderManager::ExecuteRequests();
  EXPECT_TRUE(Read(m_renderBuffer).IsFilledWith(kRed));
  EXPECT_TRUE(Read(second).IsFilledWith(kGreen));
  EXPECT_TRUE(Read(third).IsFilledWith(kGreen));

  SetColor(red, kBlue);
  // Numbering starts at 0 again once the queue has been executed.
  EXPECT_EQ(vRenderManager::Render(m_request), 0u);
  vRenderManager::Render(RequestFor("A", second));
  vRenderManager::AbortRequest(0);
  vRenderManager::ExecuteRequests();
  // The aborted request leaves its target as the last frame left it, red, while the other one
  // shows the new blue.
  EXPECT_TRUE(Read(m_renderBuffer).IsFilledWith(kRed));
  EXPECT_TRUE(Read(second).IsFilledWith(kBlue));
}

TEST_F(FrameLoopTest, RequestsThatShareARuntimeKeepTheirOwnCameras) {
  AddQuad(FlatMaterial(kRed), kLeftHalf);
  SetPasses({ScenePass(R"("Filters": ["A"], "ClearZ": 1)", false)});
  vRenderRequest shifted = m_request;
  // Replaces the camera in the copy. Changing the existing one would move the view of m_request
  // too.
  shifted.cameras[0] = vCamera::CreateInstance();
  // Shows x from -2 to 0, which puts the quad, at -1 to 0, in the right half. The normal camera
  // puts it in the left half, so the target is full only if each request used its own camera.
  shifted.cameras[0]->SetViewAndProjMatrix(Camera().GetViewMatrix(), ComputeOrthoMatrix(-2, 0, -1, 1, 1, 3));

  vRenderManager::Render(shifted);
  EXPECT_TRUE(Render().IsFilledWith(kRed));
}

TEST_F(FrameLoopTest, CapturesGrabEachBufferOnceAndRenderNothing) {
  const Material material = FlatMaterial(kRed);
  AddQuad(material);
  const handletd<vRenderBuffer> small = MakeRenderBuffer(8, 8);
  // Three of the four share one runtime and so one back buffer; the second has the small buffer.
  vRenderRequest requests[] = {m_request, RequestFor("A", small), m_request, m_request};
  std::vector<uint32_t> widths;
  vSyncedCaptureDescription capture;
  capture.onCaptured = [&](const vCapturedImage& image) {
    EXPECT_TRUE(Picture(image).IsFilledWith(kRed));
    widths.push_back(image.width);
  };

  vRenderManager::Render(requests[0]);
  vRenderManager::Render(requests[1]);
  // With the capture as second argument the requests are drawn and then captured, one image for
  // each of the two buffers.
  vRenderManager::ExecuteRequests(nullptr, &capture);
  EXPECT_THAT(widths, testing::UnorderedElementsAre(kSize, 8));

  widths.clear();
  // Must not show: the run below only captures, so its images are still red.
  SetColor(material, kGreen);
  // Requests 0 and 2 name the same framebuffer, which must be captured once. The last request is
  // left as it was and adds no image.
  requests[0].captureFramebuffer = requests[2].captureFramebuffer = m_request.passSystemRuntime->GetBackBuffer();
  requests[1].captureFramebuffer = vPassResourceManager::GetFramebuffer(small);
  for (const vRenderRequest& request : requests) vRenderManager::Render(request);
  vRenderManager::ExecuteRequests(&capture);
  EXPECT_THAT(widths, ElementsAre(kSize, 8));
}

TEST_F(FrameLoopTest, IncompleteRequestsDoNoHarm) {
  AddQuad(FlatMaterial(kRed));
  vRenderRequest withoutScene = m_request, withoutRuntime = m_request, withoutDevice = m_request, noLayer = m_request;
  withoutScene.scene = nullptr;
  withoutRuntime.passSystemRuntime = nullptr;
  withoutDevice.device = {};
  noLayer.layerConfig = 7;
  for (const vRenderRequest* request : {&withoutScene, &withoutRuntime, &withoutDevice, &noLayer})
    vRenderManager::Render(*request);
  vRenderManager::ExecuteRequests();
  // All four had the same target, so one red pixel would mean that an incomplete request was
  // drawn.
  EXPECT_EQ(Read(m_renderBuffer).Count(kRed), 0u);
  EXPECT_THAT(TakeLog(), HasSubstr("no valid device"));

  // Options may be missing: such a request is complete and draws as usual.
  m_request.options = nullptr;
  EXPECT_TRUE(Render().IsFilledWith(kRed));
}

TEST_F(FrameLoopTest, AFrameThatRanOutOfMemoryIsReportedAndNotCaptured) {
  AddQuad(FlatMaterial(kRed));
  uint32_t uncaptured = 0;
  // Each allocation of the first frames fails in turn, while what earlier frames built stays.
  for (uint64_t failing = 0;; ++failing) {
    vCapturedImage image;
    vSyncedCaptureDescription capture;
    capture.destination = &image;
    bool hasFailed = false;
    {
      // Lives in a scope of its own, so that the checks below, which allocate as well, run without
      // it. Its result is read before it goes.
      const FailingAllocator allocator(failing);
      vRenderManager::Render(m_request);
      vRenderManager::ExecuteRequests(nullptr, &capture);
      hasFailed = allocator.HasFailed();
    }
    // Either there is no image at all or the image is complete. A partly drawn frame must never be
    // handed out.
    if (image.pixels.empty()) {
      ++uncaptured;
    } else {
      EXPECT_TRUE(Picture(image).IsFilledWith(kRed)) << "allocation " << failing;
    }
    if (!hasFailed) break;
  }
  // Makes sure that at least one failure did cost a capture; otherwise the loop would have tested
  // nothing.
  EXPECT_GT(uncaptured, 0u);
  EXPECT_THAT(TakeLog(), HasSubstr("Memory ran out while the frame was made: it is not captured"));
  EXPECT_TRUE(Render().IsFilledWith(kRed));
}

TEST_F(FrameLoopTest, ASceneSaysWhetherItTookACullingSystem) {
  const ZUN::vRefPtr<vScene> scene = vScene::CreateInstance();
  const ZUN::vSmartPtr<vNullCS> nodes = vNullCS::CreateInstance();
  EXPECT_FALSE(scene->AddCullingSystem(nullptr));
  {
    // Makes the very first allocation fail. The refused system must not be left half added, as the
    // same one is added successfully below.
    const FailingAllocator allocator(0);
    EXPECT_FALSE(scene->AddCullingSystem(nodes.Get()));
  }
  EXPECT_TRUE(scene->AddCullingSystem(nodes.Get()));
  scene->RemoveCullingSystem(nodes.Get());
  TakeLog();
}

TEST_F(FrameLoopTest, OwnedObjectsGoWithTheirRequestUnlessItIsAborted) {
  int deletions = 0;
  // Lives on the stack, so the manager must not delete it: after an abort its objects belong to
  // the host again. It is declared after the counter, which its destructor still needs.
  Witness stillTheHosts(deletions);
  vRenderRequest request = m_request;
  request.ownedObjects = {&stillTheHosts};
  vRenderManager::AbortRequest(vRenderManager::Render(request));
  // A null entry is allowed and is passed over.
  request.ownedObjects = {new Witness(deletions), nullptr};
  vRenderManager::Render(request);

  // The queue waits while somebody else holds the manager.
  vRenderManager::AcquireMutex();
  EXPECT_TRUE(vRenderManager::IsLocked());
  vRenderManager::ExecuteRequests();
  vRenderManager::ReleaseMutex();
  EXPECT_FALSE(vRenderManager::IsLocked());
  // The run above did nothing, and the request is still queued for the next one.
  EXPECT_EQ(deletions, 0);

  vRenderManager::ExecuteRequests();
  EXPECT_EQ(deletions, 1);

  vCaptureDescription capture;
  request.ownedObjects = {new Witness(deletions)};
  // A capture run draws nothing, yet it uses up its requests and deletes their objects too.
  vRenderManager::Render(request);
  vRenderManager::ExecuteRequests(&capture);
  EXPECT_EQ(deletions, 2);
}

TEST_F(FrameLoopTest, ACullingSystemMayAbortARequestOrHandBackAnother) {
  AddQuad(FlatMaterial(kRed), {}, kFilterA);
  AddQuad(FlatMaterial(kGreen), {}, kFilterB);
  const handletd<vRenderBuffer> other = MakeRenderBuffer();
  const vRenderRequest heldBack = RequestFor("B", other);
  const auto interceptor = ZUN::MakeSmartPtr<Interceptor>();
  m_request.scene->AddCullingSystem(interceptor.Get());

  // As a system that culls on another thread would: it keeps one request, and draws it in place of the next.
  Interceptor::Ref kept;
  interceptor->onPreCull = [&](const Interceptor::Ref& context) {
    // The aborted context is not drawn in this frame, but the reference in "kept" holds it for the
    // next.
    context->aborted = true;
    return kept = context;
  };
  vRenderManager::Render(heldBack);
  vRenderManager::ExecuteRequests();
  EXPECT_EQ(Read(other).Count(kGreen), 0u);

  // Ignores the context of m_request and returns the one kept, no longer aborted. The green
  // therefore lands in "other", and the request's own target gets nothing.
  interceptor->onPreCull = [&](const Interceptor::Ref&) {
    kept->aborted = false;
    return std::move(kept);
  };
  RunFrame();
  EXPECT_TRUE(Read(other).IsFilledWith(kGreen));
  EXPECT_EQ(Read(m_renderBuffer).Count(kRed), 0u);
}

class DataUpdateTest : public EngineTest {
 protected:
  /// A quad in the colour of the second element of the pass system's buffer "Palette".
  void SetUp() override {
    // Comes first, since writing effects and adding nodes need the engine that it starts.
    EngineTest::SetUp();
    WriteEffect("FromPalette", {.fragment = "color = entries[1];", .declarations = R"(
        <STRUCTURED_BUFFER><NAME>Palette</NAME><STAGES>FragmentStage</STAGES><QUALIFIER>readonly</QUALIFIER>
          <MEMBER><NAME>entries[]</NAME><TYPE>vec4</TYPE></MEMBER></STRUCTURED_BUFFER>)"});
    AddQuad(MakeMaterial("FromPalette"));
    // The buffer has 32 bytes in elements of 16, so entries[1] fills bytes 16 to 31. These are the
    // defaults of Update.
    SetPasses(
        {ScenePass(
            R"("Filters": ["A"], "ResourcesBinding": [{"Type": "UnorderedBuffer", "Name": "Palette", "Slot": 2}])")},
        R"({"Name": "Palette", "Type": "UnorderedBuffer", "StructureByteStride": 16, "FixedSize": 32})",
        R"({"Name": "Palette", "Slot": 2})");
  }

  void Update(const ZUN::vVec4f& color, uint64_t offset = 16, uint64_t size = 16, const char* name = "Palette") {
    // The request stores only the address, so the colour is kept in a member that lasts until the
    // frame has run. Each call replaces the update before it.
    m_color = color;
    m_request.dataUpdates = {{&m_color, name, offset, size}};
  }

  ZUN::vVec4f m_color;
};

TEST_F(DataUpdateTest, ReachesItsBufferOrIsDroppedWhole) {
  Update({1, 0, 0, 1});
  EXPECT_TRUE(Render().IsFilledWith(kRed));
  Update({0, 1, 0, 1});
  EXPECT_TRUE(Render().IsFilledWith(kGreen));

  // Cut to 32 bits, the first two would be the update above.
  constexpr uint64_t kWraps = (uint64_t{1} << 32) + 16;
  // The third pair would end at byte 36 of 32. If its first 12 bytes were written anyway,
  // entries[1] would become 0, 0, 0, 1 and the picture black instead of green.
  for (const auto& [offset, size] : {std::pair<uint64_t, uint64_t>{kWraps, 16}, {16, kWraps}, {20, 16}}) {
    Update({0, 0, 1, 1}, offset, size);
    EXPECT_TRUE(Render().IsFilledWith(kGreen)) << offset << ' ' << size;
    EXPECT_NE(TakeLog(), "");
  }

  Update({0, 0, 1, 1}, 16, 16, "Nowhere");
  EXPECT_TRUE(Render().IsFilledWith(kGreen));
  EXPECT_THAT(TakeLog(), HasSubstr("Cannot find the resource Nowhere to update in vPushContext::UpdateData"));
}

/// Without the validation layer, whose own memory grows from frame to frame.
struct LongRunTest : DataUpdateTest {
  // Set in the constructor, so that it is in place before SetUp runs.
  LongRunTest() { m_isValidated = false; }
};

TEST_F(LongRunTest, AThousandFramesLeaveNothingBehind) {
  const auto runAndCount = [&](int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      // Green alternates between 0 and 1, so the data differs from frame to frame. Both frame
      // counts are even, which makes the last frame cyan.
      Update({0, static_cast<float>(frame % 2), 1, 1});
      RunFrame();
    }
    EXPECT_TRUE(Read(m_renderBuffer).IsFilledWith(kCyan));
    // Lets objects that still wait for their deletion go before they are counted.
    vGraphicsCore::FlushAndRefreshMemory();
    return vBackendManager::GetStatistics();
  };
  // The first hundred frames let pools and caches grow to their working size, which is then the
  // baseline.
  const vBackendManager::Statistics early = runAndCount(100);
  const size_t earlyHeap = mallinfo2().uordblks;
  const vBackendManager::Statistics late = runAndCount(1000);
  // The smallest allocation takes 32 bytes, so one leak a frame would be well above this.
  EXPECT_LT(mallinfo2().uordblks, earlyHeap + 1000 * 24);
  EXPECT_EQ(late.objects, early.objects);
  EXPECT_EQ(late.memoryInUse, early.memoryInUse);
}

TEST_F(FrameLoopTest, ReportsToTheProfiler) {
  ZUN::vProfilerManager& profiler = *ZUN::vProfilerManager::GetInstance();
  const auto interceptor = ZUN::MakeSmartPtr<Interceptor>();
  interceptor->onPreCull = [](Interceptor::Ref context) {
    // Added once for each request, so the two of renderTwo make 42.
    context->statistics.hostCounters[1] += 21;
    return context;
  };
  m_request.scene->AddCullingSystem(interceptor.Get());
  m_options.name = "Main view";
  const auto renderTwo = [&](uint32_t frameId) {
    m_options.frameId = frameId;
    vRenderManager::Render(m_request);
    Render();
    EXPECT_EQ(profiler.GetStateValue(ZUN::vProfilerState::FrameId), frameId);
    return profiler.GetStateValue(ZUN::vProfilerState::HostCounter1);
  };
  const auto calls = [&](const char* name) { return profiler.GetTiming(ZUN::Profiler::RegisterName(name)).calls; };

  // With profiling off the counter stays 0, while the frame id is reported all the same.
  EXPECT_EQ(renderTwo(7), 0u);
  profiler.EnableProfiling(true);
  EXPECT_EQ(renderTwo(8), 42u);
  EXPECT_EQ(calls("Processing Frame : Main view"), 2u);
  EXPECT_EQ(calls("Rendering pass"), 2u);
  // The GPU entry is checked only after one more frame, and has a single call where the CPU entry
  // had two.
  renderTwo(9);
  EXPECT_EQ(calls("GPU Frame : Main view"), 1u);
}

TEST_F(FrameLoopTest, ASceneStillDrawsAfterTheShaderCacheIsCleared) {
  AddQuad(FlatMaterial(kRed));
  EXPECT_TRUE(Render().IsFilledWith(kRed));
  vShaderBuilder::Instance()->ClearCache();
  // Draws several frames, as one good picture would not reveal an object that goes missing a
  // little later.
  for (int frame = 0; frame < 4; ++frame) EXPECT_TRUE(Render().IsFilledWith(kRed)) << frame;
  EXPECT_FALSE(m_log.Contains("missing or deleted")) << m_log.Text();
}

TEST_F(FrameLoopTest, SurvivesADeviceResetAndARestart) {
  for (int run = 0; run < 2; ++run) {
    AddQuad(FlatMaterial(kRed));
    EXPECT_TRUE(Render().IsFilledWith(kRed));
    vRasterizerManager::GetInstance()->RaiseEvent(vRasterizerManager::DeviceEvent::Reset);
    EXPECT_TRUE(Render().IsFilledWith(kRed));

    // Leaves a request in the queue, so that the shutdown has to cope with one that never ran.
    vRenderManager::Render(m_request);
    TearDown();
    // False, because TearDown has already ended the renderer. SetUp then starts it again, for the
    // second run and for the TearDown that the test framework calls at the end.
    EXPECT_FALSE(vRendererLifeCycle().Terminate());
    SetUp();
  }
}

}  // namespace
