#pragma once

#include <cstdint>

#include "core/vRecyclePool.h"
#include "kernel/vArray.h"
#include "kernel/vExport.h"

struct vCaptureDescription;
struct vCullingPass;
struct vLightCullingPass;
struct vPushContext;
struct vRenderRequest;
struct vSyncedCaptureDescription;
namespace ZUN {
class vAllocationWatch;
}

/// The frame loop: the host queues requests with `Render` and runs them, once a frame, with `ExecuteRequests`.
///
/// All state is process-wide. The queue has no lock: `Render` and `AbortRequest` must not be called while
/// `ExecuteRequests` runs, neither from another thread nor from code that the frame calls.
class VRENDER_API vRenderManager {
 public:
  struct Pools;

  static constexpr uint32_t kInvalidRequest = 0xFFFFFFFF;

  /// Queues a copy of the request. Returns its index, valid until the next `ExecuteRequests` returns, or
  /// `kInvalidRequest` when memory is exhausted.
  static uint32_t Render(const vRenderRequest& request);
  /// Withdraws a queued request. Its owned objects stay the host's. An index outside the queue is ignored.
  static void AbortRequest(uint32_t index);

  /// Renders the queued requests on the calling thread, presents, commits and empties the queue.
  ///
  /// With `capture` nothing is rendered: the requests' `captureFramebuffer`s are grabbed, and the call waits for them.
  /// With `syncedCapture` the back buffer of every request is grabbed after its last pass.
  /// A request to render without a scene or a runtime counts as aborted.
  /// While the manager is locked or the back-end is not running, nothing happens and the requests stay queued.
  static void ExecuteRequests(vCaptureDescription* capture = nullptr,
                              vSyncedCaptureDescription* syncedCapture = nullptr);

  /// Whether a frame runs or the mutex is held. Only a hint to other threads.
  static bool IsLocked();
  /// Waits for the running frame and keeps others from starting until `ReleaseMutex`.
  static void AcquireMutex();
  static void ReleaseMutex();

  /// Fresh records for a pass to declare its views with. Frame thread only.
  static vRecyclePoolRef<vCullingPass> GetCullingPass();
  static vRecyclePoolRef<vLightCullingPass> GetLightCullingPass();

  /// Releases the state context of every device.
  static void ClearStateContextes();
  /// Drops the queued requests and frees the pools.
  static void Destroy();

  /// The host's to use; the engine neither reads nor writes it.
  static uint32_t s_interopRequestCounter;

 protected:
  static vRecyclePoolRef<vPushContext> _GetPushContextFromPool();

 private:
  using PushContexts = vArray<vRecyclePoolRef<vPushContext>>;

  static void _FillPushContexts(PushContexts& contexts, vCaptureDescription* capture,
                                vSyncedCaptureDescription* syncedCapture);
  static void _Grab(PushContexts& contexts);
  /// `frameWatch` has seen the frame from its start.
  static void _ExecutePushContexts(PushContexts& contexts, const ZUN::vAllocationWatch& frameWatch);
  static void NextFrame();
};
