#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kernel/vArray.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "kernel/vRefPtr.h"
#include "kernel/vSmartPtr.h"
#include "kernel/vUInt128.h"
#include "passes/vPassSystemRuntime.h"
#include "scene/vCamera.h"
#include "scene/vScene.h"

class vPassThroughContext;
struct vDevice;
struct vExecuteContext;
struct vFrameBuffer;
struct vGPGPUSettings;
struct vRequestOptions;

/// One picture to render: a scene, seen by cameras, drawn by one layer of a pass system on one device.
///
/// `vRenderManager::Render` queues a copy, so the host may reuse its own record at once. What the plain pointers name
/// must stay alive until `vRenderManager::ExecuteRequests` returns.
struct vRenderRequest {
  /// Bytes to upload into a buffer of the pass system before the passes execute.
  struct DataUpdate {
    const void* data = nullptr;
    std::string resourceName;
    uint64_t offset = 0;
    uint64_t size = 0;
  };

  /// Base of the host objects that the engine deletes once it has finished with a request.
  class VRENDER_API OwnedObject {
   public:
    virtual ~OwnedObject() = default;

    /// Every "GPGPU" pass of the request calls these two, and records a full memory barrier between them.
    /// `executionCount` is the number of frames in which that pass has run, this one included.
    virtual void RecordGPUWork(const vExecuteContext& /*context*/, const vGPGPUSettings& /*settings*/) {}
    virtual void FinishGPUWork(const vExecuteContext& /*context*/, uint64_t /*executionCount*/) {}
  };

  ZUN::vRefPtr<vScene> scene;
  vArray<ZUN::vRefPtr<vCamera>> cameras;  ///< passes name them by "CameraIndex"
  std::shared_ptr<vPassThroughContext> passThroughContext;
  ZUN::vSmartPtr<vPassSystemRuntime> passSystemRuntime;
  uint32_t layerConfig = 0;  ///< index of the runtime's layer to run
  handletd<vDevice> device;
  vRequestOptions* options = nullptr;         ///< without any, no pass is skipped and the frame id is 0
  handletd<vFrameBuffer> captureFramebuffer;  ///< what a frame run with a capture description grabs
  ZUN::vUInt128 uid{};
  uint32_t hostData[2] = {};  ///< never read by the engine
  vArray<DataUpdate> dataUpdates;
  vArray<OwnedObject*> ownedObjects;  ///< made with `new`; those of an aborted request stay the host's
  bool aborted = false;
};
