// The stages of one frame. Each runs over all push contexts before the next begins.

#include <algorithm>
#include <bitset>
#include <span>
#include <string>

#include "frame/FrameProfiling.h"
#include "frame/vDisplayList.h"
#include "frame/vExecuteContextRing.h"
#include "frame/vPushContext.h"
#include "frame/vRenderManager.h"
#include "frame/vRequestOptions.h"
#include "graphics/vCmdGroupManager.h"
#include "graphics/vRasterizerManager.h"
#include "kernel/vAllocationWatch.h"
#include "kernel/vLog.h"
#include "passes/vPassResourceManager.h"
#include "scene/vRenderMatrix.h"

namespace {

using ContextRef = vRecyclePoolRef<vPushContext>;
using Contexts = std::span<const ContextRef>;

/// The high word of the keys that follow every pass.
constexpr uint64_t kAfterAllPasses = ~uint64_t{0};

// Advanced once for each call of _ExecutePushContexts, even one with an empty list, so the first
// frame has number 1. Grabs do not advance it.
uint32_t s_frameCounter = 0;

vxRenderBatch* BatchOf(const vPushContext& context) {
  return vGraphicsCore::GetRenderBatch(vGraphicsCore::GetRenderingAPI(), context.deviceIndex,
                                       vRasterizerManager::s_SLIVR);
}

// Compares the device as well as the buffer. The caller chooses which neighbours to pass: those
// after the context to find the last user of a buffer, those before it to find the first.
bool SharesBackBuffer(const vPushContext& context, Contexts others) {
  return std::ranges::any_of(others, [&](const ContextRef& other) {
    return other->backBuffer == context.backBuffer && other->device == context.device;
  });
}

/// Times each device once, from its first command to its first present.
class DeviceTimers {
 public:
  // Does nothing if the device is already being timed, so the first context on a device starts its
  // timer and names it. The bound on the index is tested before the bitset is read.
  void Start(const vPushContext& context, const ZUN::vUInt128& key) {
    if (!IsProfiling() || !context.options || context.deviceIndex >= kMaxDevices || m_running[context.deviceIndex])
      return;
    m_running.set(context.deviceIndex);
    vGraphicsCore::StartTimer(context.renderBatch, key,
                              ZUN::Profiler::RegisterName("GPU Frame : " + context.options->name));
  }

  void Stop(const vPushContext& context, const ZUN::vUInt128& key) {
    // A device whose timer was not started, as when profiling is off, is passed over. Clearing the
    // bit makes later calls for the same device do nothing.
    if (context.deviceIndex >= kMaxDevices || !m_running[context.deviceIndex]) return;
    m_running.reset(context.deviceIndex);
    vGraphicsCore::StopTimer(context.renderBatch, key);
  }

 private:
  std::bitset<kMaxDevices> m_running;
};

// Needs at least one context, whose name labels the scope. The list may come out shorter, or
// empty.
void Cull(vArray<ContextRef>& contexts) {
  const ZUN::Profiler::vProfiler2 frameScope(FrameName(*contexts[0]));
  {
    VRENDER_PROFILE_SCOPE("RenderManager::PushCullingPasses");
    for (const ContextRef& context : contexts) vPushContext::PushCullingPasses(*context);
  }
  {
    VRENDER_PROFILE_SCOPE("RenderManager::PreCull");
    // The context handed back takes the place of the one passed in, so all later stages work on
    // the returned one.
    for (ContextRef& context : contexts) context = vPushContext::PreCullScene(context);
  }
  // What a culling system hands back need not be a request at all.
  const auto isRequest = [](const ContextRef& context) {
    return context && context->scene && context->passSystemRuntime;
  };
  {
    VRENDER_PROFILE_SCOPE("RenderManager::Cull");
    for (const ContextRef& context : contexts)
      if (isRequest(context)) vPushContext::CullScene(*context);
  }
  VRENDER_PROFILE_SCOPE("RenderManager::Remove Aborted PushContext");
  // Runs from the end, so that a removal can move only entries that have been checked already.
  // Running forwards, the entry that moved into the gap would be skipped.
  for (uint32_t i = contexts.Count(); i-- > 0;)
    if (!isRequest(contexts[i]) || contexts[i]->aborted) contexts.Remove(&contexts[i]);
}

// Gives each context its batch, frame number and command counter, which the later stages of the
// frame use.
void Prepare(Contexts contexts, DeviceTimers& timers) {
  VRENDER_PROFILE_SCOPE("RenderManager::Prepare");
  vxResourceBatch* resourceBatch = vGraphicsCore::AcquireResourceBatch();
  for (size_t i = 0; i < contexts.size(); ++i) {
    vPushContext& context = *contexts[i];
    // The position in the list becomes the low word of the first key, and the timer takes the
    // count of contexts. With three contexts, SetContext uses 0, 1 and 2 and a timer starts at 3,
    // after all of them.
    context.commandCounter = {.low = i};
    context.renderBatch = BatchOf(context);
    context.frameNumber = s_frameCounter;
    vGraphicsCore::SetContext(context.renderBatch, context.commandCounter, context.backBuffer);
    timers.Start(context, {.low = contexts.size()});

    vPushContext::PreparePasses(context);
    // The one resource batch is lent to each context just for the scene's Prepare. It is taken
    // back before the batch is released, so that no context keeps a pointer to it.
    context.resourceBatch = resourceBatch;
    context.scene->Prepare(context);
    context.resourceBatch = nullptr;
  }
  vGraphicsCore::ReleaseResourceBatch(resourceBatch);
}

void UpdateData(Contexts contexts) {
  VRENDER_PROFILE_SCOPE("RenderManager::Update Data");
  for (const ContextRef& context : contexts) vPushContext::UpdateData(*context);
}

// Raising the high word puts the grab behind the commands of the passes. The back buffer is set
// again first, because the passes may have left another target bound.
void GrabAfterPasses(vPushContext& context) {
  context.commandCounter.high = kAfterAllPasses;
  vGraphicsCore::SetContext(context.renderBatch, context.NextCommandId(), context.backBuffer);
  vGraphicsCore::SyncedGrabBuffer(context.renderBatch, context.NextCommandId(), *context.syncedCapture);
}

/// Whether a frame may be captured: not once memory has run out while it was made, for then it may lack any part.
bool IsWhole(const ZUN::vAllocationWatch& frameWatch) {
  if (!frameWatch.HasFailed()) return true;
  ZUN::LogDefault(ZUN::kLogError, "Memory ran out while the frame was made: it is not captured");
  return false;
}

void Execute(Contexts contexts, DeviceTimers& timers, const ZUN::vAllocationWatch& frameWatch) {
  VRENDER_PROFILE_SCOPE("RenderManager::Execute");
  for (const ContextRef& context : contexts) vPushContext::ExecutePasses(*context);

  // Asked once, after all passes have run, so that a failure inside them counts too and the error
  // is logged once rather than for each context.
  const bool isWhole = IsWhole(frameWatch);
  for (size_t i = contexts.size(); i-- > 0;) {
    contexts[i]->renderBatch = BatchOf(*contexts[i]);
    if (contexts[i]->syncedCapture && isWhole) GrabAfterPasses(*contexts[i]);
  }

  // The very last keys: one for each present at most.
  ZUN::vUInt128 key{.low = UINT64_MAX - 1 - contexts.size(), .high = kAfterAllPasses};
  // A back buffer is presented once, by the last context that uses it. For the buffers A, B, A on
  // one device, the third context presents A, the second presents B and the first is skipped. With
  // n contexts the key starts at UINT64_MAX - 1 - n and grows before each present: for two
  // contexts the presents get UINT64_MAX - 2 and UINT64_MAX - 1.
  for (size_t i = contexts.size(); i-- > 0;) {
    const vPushContext& context = *contexts[i];
    if (SharesBackBuffer(context, contexts.subspan(i + 1))) continue;
    // Uses the key before it is advanced, so the timer of a device stops just ahead of that
    // device's first present.
    timers.Stop(context, key);
    vGraphicsCore::Present(context.renderBatch, ++key, {context.backBuffer});
  }
}

// Needs at least one context, since the first names the profile scope and the commit. The timers
// live for this one frame, so each device is timed afresh in the next.
void Draw(Contexts contexts, const ZUN::vAllocationWatch& frameWatch) {
  const ZUN::Profiler::vProfiler2 frameScope(FrameName(*contexts[0]));
  DeviceTimers timers;
  Prepare(contexts, timers);
  UpdateData(contexts);
  Execute(contexts, timers, frameWatch);
  vGraphicsCore::Commit(FrameId(*contexts[0]), false);
  // Comes after the commit, which still needs the lists that the passes recorded.
  vGraphicsCore::ReleaseDisplayLists();
}

}  // namespace

void vRenderManager::_Grab(PushContexts& list) {
  if (list.IsEmpty()) return;
  VRENDER_PROFILE_SCOPE("RenderManager::Grab");

  const Contexts contexts(list);
  for (size_t i = 0; i < contexts.size(); ++i) {
    vPushContext& context = *contexts[i];
    context.renderBatch = BatchOf(context);
    // Of several contexts with one back buffer only the first is grabbed. The batch is set before
    // this test, so that skipped contexts have one as well.
    if (!context.backBuffer || SharesBackBuffer(context, contexts.first(i))) continue;

    // All contexts of a grab point at the same capture description, so its framebuffer has to be
    // set anew before each GrabBuffer.
    context.capture->framebuffer = context.backBuffer;
    context.commandCounter = {.low = i};
    vGraphicsCore::SetContext(context.renderBatch, context.NextCommandId(), context.backBuffer);
    vGraphicsCore::GrabBuffer(context.renderBatch, context.NextCommandId(), *context.capture);
  }
  vGraphicsCore::Commit(FrameId(*contexts[0]), true);
}

// An empty list still starts a profile and advances the counter, but does not reach NextFrame. If
// culling empties the list, drawing is skipped while the report and NextFrame still run.
void vRenderManager::_ExecutePushContexts(PushContexts& contexts, const ZUN::vAllocationWatch& frameWatch) {
  BeginFrameProfile();
  ++s_frameCounter;
  if (contexts.IsEmpty()) return;

  Cull(contexts);
  // Tested again because Cull may have removed the last context, and Draw reads the first one.
  if (!contexts.IsEmpty()) Draw(contexts, frameWatch);
  ReportFrameProfile(contexts);
  NextFrame();
}

void vRenderManager::NextFrame() {
  VRENDER_PROFILE_SCOPE("vRenderManager::NextFrame");
  vPassResourceManager::NextFrame();
  ZUN::Profiler::FlushProfiler();
  vRenderMatrix::NextFrame();
  vExecuteContextRing::NextFrame();
  vCmdGroupManager::NextFrame();
}
