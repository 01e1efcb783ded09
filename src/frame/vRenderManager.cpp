// The request queue, the lock and the pools. The stages of a frame are in vRenderManagerFrame.cpp.

#include "frame/vRenderManager.h"

#include <atomic>
#include <cstring>

#include "frame/vPushContext.h"
#include "frame/vStateContext.h"
#include "graphics/vRasterizerManager.h"
#include "host/ZEKMutex.h"
#include "kernel/vAllocationWatch.h"
#include "kernel/vImmortal.h"
#include "kernel/vLog.h"
#include "kernel/vProfiler.h"
#include "passes/vPassResourceManager.h"

struct vRenderManager::Pools {
  vRecyclePool<vCullingPass> cullingPasses;
  vRecyclePool<vLightCullingPass> lightCullingPasses;
  vRecyclePool<vPushContext> pushContexts;
};

namespace {

// Never destroyed: what they hold is released by vRenderManager::Destroy, while the rest of the engine still exists.
ZUN::vImmortal<vArray<vRenderRequest>> s_requests;
ZUN::vImmortal<ZUN::vHash<handletd<vDevice>, ZUN::vRefPtr<vStateContext>>> s_stateContextes;
ZUN::vImmortal<vRenderManager::Pools> s_pools;

ZEKMutex s_mutex;
uint32_t s_lockDepth = 0;  // under the mutex, which code inside a frame may take again
std::atomic<bool> s_isLocked = false;

constexpr uint32_t kUsualRequestCount = 16;

// The low 24 bits of a handle count devices from one: 0x01000003 gives index 2. If those bits are
// zero the subtraction wraps to the largest uint32_t, so users of the index must check its upper
// bound.
uint32_t DeviceIndexOf(handletd<vDevice> device) {
  constexpr uint32_t kIndexBits = 0xFFFFFF;
  return (device.value & kIndexBits) - 1;
}

// Gives the context its own copy of the bytes, since the request is cleared before the context
// goes. An update of size zero is dropped silently. Null data, a size beyond 32 bits or a failed
// allocation is logged and dropped, and the other updates still go through.
void CopyDataUpdate(const vRenderRequest::DataUpdate& update, vPushContext& context) {
  if (update.size == 0) return;
  const bool isCopyable = update.data && update.size <= UINT32_MAX;
  void* copy = isCopyable ? ZUN::DefaultAllocator()->Allocate(update.size, alignof(uint64_t)) : nullptr;
  if (!copy) {
    ZUN::LogDefault(ZUN::kLogWarning, "%s : Cannot copy the update of the resource %s",
                    "vRenderManager::ExecuteRequests", update.resourceName.c_str());
    return;
  }
  std::memcpy(copy, update.data, update.size);
  context.dataUpdates.push_back({{copy, {}}, update.resourceName, update.offset, update.size});
}

/// What grabbing and rendering both need of a request.
void FillCommon(const vRenderRequest& request, vPushContext& context) {
  for (vRenderRequest::OwnedObject* object : request.ownedObjects) context.ownedObjects.emplace_back(object);
  for (const vRenderRequest::DataUpdate& update : request.dataUpdates) CopyDataUpdate(update, context);
  context.device = request.device;
  context.deviceIndex = DeviceIndexOf(request.device);

  // One state context per device, made on first use and shared by all push contexts of that
  // device. The map holds the reference that keeps it for later frames.
  ZUN::vRefPtr<vStateContext>& states = (*s_stateContextes)[request.device];
  if (!states) states = ZUN::MakeRefPtr<vStateContext>();
  context.stateContext = states.Get();
}

// The pass system runtime must not be null, since it is dereferenced here. _FillPushContexts skips
// such requests before it calls this.
void FillForRendering(const vRenderRequest& request, vPushContext& context) {
  for (const ZUN::vRefPtr<vCamera>& camera : request.cameras) context.cameras.Append(camera.Get());
  context.scene = request.scene.Get();
  context.passSystemRuntime = request.passSystemRuntime.Get();
  context.backBuffer = request.passSystemRuntime->GetBackBuffer();
  context.options = request.options;
  context.passThroughContext = request.passThroughContext;
  context.uid = request.uid;

  context.layers = request.passSystemRuntime->GetLayerConfig(request.layerConfig);
  const uint32_t slots = context.layers.Count();
  // The three lists run parallel to the layers, one slot for each. If one of them cannot grow, the
  // layers are cleared, so that no layer is left without its slot.
  if (!context.cullingPassLists.Resize(slots) || !context.displayLists.Resize(slots) ||
      !context.passDescs.Resize(slots))
    context.layers.Clear();
}

}  // namespace

uint32_t vRenderManager::s_interopRequestCounter = 0;

// The result is the position in the queue, which AbortRequest takes: the third request queued gets
// 2. It holds only until ExecuteRequests clears the queue, after which the same number can name
// another request.
uint32_t vRenderManager::Render(const vRenderRequest& request) {
  // A copy that runs short of memory lacks cameras, updates or owned objects, and is not queued.
  const ZUN::vAllocationWatch watch;
  if (!s_requests->Append(request)) return kInvalidRequest;
  if (!watch.HasFailed()) return s_requests->Count() - 1;
  // Only the entry just added goes, so the indices handed out earlier still hold.
  s_requests->RemoveLast();
  return kInvalidRequest;
}

// Marks the entry instead of removing it, so that the indices of later requests do not shift.
// _FillPushContexts passes over marked entries. An index past the end of the queue is ignored.
void vRenderManager::AbortRequest(uint32_t index) {
  if (index < s_requests->Count()) (*s_requests)[index].aborted = true;
}

// With a capture description the queue is grabbed, without one it is rendered. Either way the
// requests are used up by one call.
void vRenderManager::ExecuteRequests(vCaptureDescription* capture, vSyncedCaptureDescription* syncedCapture) {
  // A call made while the lock is held, for example from code inside a frame, returns at once and
  // leaves the queue as it is.
  if (s_isLocked || s_requests->IsEmpty()) return;
  VRENDER_PROFILE_SCOPE("vRenderManager::ExecuteRequests");

  const ZUN::vAllocationWatch frameWatch;
  // Outlives the locks, so that the host's owned objects are deleted without them.
  PushContexts contexts;
  contexts.EnsureCapacity(kUsualRequestCount);

  AcquireMutex();
  // Without a rasterizer manager the requests are not cleared, and wait for a later call.
  if (vRasterizerManager::GetInstance()) {
    {
      // The inner block ends this lock before the requests are cleared, while the manager's own
      // mutex is still held.
      const vPassResourceManager::ScopedLock passSystemLock;
      _FillPushContexts(contexts, capture, syncedCapture);
      capture ? _Grab(contexts) : _ExecutePushContexts(contexts, frameWatch);
    }
    s_requests->Clear();
  }
  ReleaseMutex();
}

void vRenderManager::_FillPushContexts(PushContexts& contexts, vCaptureDescription* capture,
                                       vSyncedCaptureDescription* syncedCapture) {
  for (const vRenderRequest& request : *s_requests) {
    // A capture needs neither a scene nor a pass system, so these are demanded only for rendering.
    // FillForRendering relies on this test.
    if (request.aborted || (!capture && (!request.scene || !request.passSystemRuntime))) continue;

    const vRecyclePoolRef<vPushContext> context = _GetPushContextFromPool();
    if (!context) continue;
    FillCommon(request, *context);
    if (capture) {
      // A grab reads from the framebuffer named by the request, whereas rendering takes its back
      // buffer from the pass system runtime.
      context->backBuffer = request.captureFramebuffer;
      context->capture = capture;
    } else {
      FillForRendering(request, *context);
      context->syncedCapture = syncedCapture;
    }
    contexts.Append(context);
  }
}

bool vRenderManager::IsLocked() { return s_isLocked; }

// May be nested on one thread. The depth changes only under the mutex, while the flag is atomic
// because IsLocked and ExecuteRequests read it without the mutex.
void vRenderManager::AcquireMutex() {
  s_mutex.LockF();
  ++s_lockDepth;
  s_isLocked = true;
}

void vRenderManager::ReleaseMutex() {
  // Must come before the unlock, as the depth belongs to the mutex. After two acquires the first
  // release leaves a depth of 1 and the flag set; the second clears it.
  s_isLocked = --s_lockDepth > 0;
  s_mutex.UnlockF();
}

vRecyclePoolRef<vCullingPass> vRenderManager::GetCullingPass() { return s_pools->cullingPasses.Acquire(); }

vRecyclePoolRef<vLightCullingPass> vRenderManager::GetLightCullingPass() {
  return s_pools->lightCullingPasses.Acquire();
}

vRecyclePoolRef<vPushContext> vRenderManager::_GetPushContextFromPool() { return s_pools->pushContexts.Acquire(); }

void vRenderManager::ClearStateContextes() { s_stateContextes->Clear(); }

void vRenderManager::Destroy() {
  s_requests->Clear();
  // Push contexts first: they hold references into the other two pools.
  s_pools->pushContexts.Clear();
  s_pools->cullingPasses.Clear();
  s_pools->lightCullingPasses.Clear();
}
