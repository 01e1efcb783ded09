#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/vRecyclePool.h"
#include "effects/vSemanticHelper.h"
#include "frame/vCullingPass.h"
#include "frame/vFrameStatistics.h"
#include "frame/vLightCullingPass.h"
#include "frame/vRenderRequest.h"
#include "graphics/vGraphicsCore.h"
#include "kernel/vFlags.h"
#include "kernel/vFrameAllocator.h"
#include "kernel/vHash.h"
#include "kernel/vTFrustum.h"
#include "passes/vPassBase.h"
#include "passes/vRenderPassDesc.h"

class vAccelerationStructure;
class vDisplayList;
class vShaderBindingTable;
class vStateContext;
struct vExecuteContext;
struct vOcclusionContext;
struct vPacket;
struct vRuntimeMaterial;
struct vSemanticContext;

/// Carries one render request through one frame: what the request names, and what the stages make of it.
///
/// The render manager takes it from a pool, fills it and runs the stages. Passes, culling systems and renderables
/// receive it by reference, on the frame thread, and must not keep it past the frame.
struct VRENDER_API vPushContext {
  using RenderModeFlags = ZUN::_vFlags<ERenderMode, uint8_t>;
  /// For a host's own culling systems and renderables; the engine only empties it.
  using HostTable = ZUN::vHash<uint64_t, uint64_t>;

  static constexpr uint32_t kNoIndex = 0xFFFFFFFF;
  static constexpr size_t kFrameMemoryBytes = 4 << 20;
  static constexpr size_t kFrameMemoryAlignment = 128;

  /// One prepared view of one pass.
  struct ExecuteEntry {
    ZUN::vRefPtr<vPassBase> pass;
    vCullingPass* cullingPass = nullptr;
    vLightCullingPass* lightCullingPass = nullptr;
    vExecuteContext* executeContext = nullptr;
    vxRenderBatch* renderBatch = nullptr;
  };

  /// A data update whose bytes the context owns, in memory of the default allocator.
  struct DataUpdate {
    struct Free {
      VRENDER_API void operator()(void* bytes) const;
    };

    std::unique_ptr<void, Free> data;
    std::string resourceName;
    uint64_t offset = 0;
    uint64_t size = 0;
  };

  /// What makes two views the same.
  struct CullingKey {
    struct Hash {
      VRENDER_API size_t operator()(const CullingKey& key) const;
    };

    VRENDER_API bool operator==(const CullingKey& other) const;

    ZUN::vTFrustum<double> frustum{};
    ZUN::vTVec3<double> position{};
    uint8_t projectionType = 0;
    uint8_t swapchainId = 0;
    // A view is also drawn with its one camera, so cameras that cull alike but see differently must not share it.
    ZUN::vMatrix44d view{};
    ZUN::vMatrix44d projection{};
    uint8_t stereoType = 0;
  };

  vPushContext();
  ~vPushContext();
  vPushContext(const vPushContext&) = delete;
  vPushContext& operator=(const vPushContext&) = delete;

  /// Drops what the frame built and deletes the owned objects. Containers keep their storage.
  static void Clear(vPushContext& context);

  // The stages, in the order in which the render manager runs them.

  /// Lets every pass of the layer declare its views.
  static void PushCullingPasses(vPushContext& context);
  /// Returns the context to go on with, which a culling system may have replaced.
  static vRecyclePoolRef<vPushContext> PreCullScene(vRecyclePoolRef<vPushContext> context);
  static void CullScene(vPushContext& context);
  /// Prepares every view of every pass that is not skipped, and finds its display list. An empty slot ends it.
  static void PreparePasses(vPushContext& context);
  /// Hands the data updates to the buffers that they name. One that does not fit its buffer is logged and dropped.
  static void UpdateData(vPushContext& context);
  static void ExecutePasses(vPushContext& context);

  // For passes, culling systems and renderables.

  /// Gives the culling pass the index of its view in `cullingCameras`. Passes with equal views share one.
  void AddCullingCamera(vCullingPass* view);
  /// Null for a culling pass that names none, and without a culling pass.
  vLightCullingPass* GetLightCullingPass(const vCullingPass* view) const;
  /// Advances `commandCounter` and returns it: the key of the next command.
  const ZUN::vUInt128& NextCommandId() { return ++commandCounter; }

  /// Enables the material's states and writes its constants for the commands that follow. An empty record is accepted.
  static void BindMaterial(vPushContext& context, const vRuntimeMaterial& material);
  /// Writes the constants of the bound material again, for the current camera.
  static void ExecuteSemantics(vPushContext& context);
  static void UnbindMaterial(vPushContext& context);
  /// Enables one of the pass's automatic frame buffers, and clears it when its description says so.
  static void BindAutoFramebuffer(const vExecuteContext& context, uint32_t index);
  static void UnbindAutoFramebuffer(const vExecuteContext& context, uint32_t index);
  /// Switches the render mode and returns the previous one.
  static RenderModeFlags PushRenderMode(vPushContext& context, RenderModeFlags mode);
  /// Pushes one packet into the current display list.
  static void PushPacket(vPushContext& context, const ZUN::vUInt128& key, const vPacket& packet,
                         vSemanticContext& semantics);
  /// The same, but the node's constants are left in `writes` for the caller to execute before the frame ends.
  static void PushPacket(vPushContext& context, const ZUN::vUInt128& key, const vPacket& packet,
                         vSemanticContext& semantics, vArray<vSemanticHelper::AutoValuesBatched>& writes);

  // From the request.
  vScene* scene = nullptr;
  vArray<vCamera*> cameras;
  vPassSystemRuntime* passSystemRuntime = nullptr;
  vPassSystemRuntime::LayersConfig layers;  ///< the passes to run, one to a slot
  vRequestOptions* options = nullptr;
  std::shared_ptr<vPassThroughContext> passThroughContext;
  handletd<vDevice> device;
  uint32_t deviceIndex = kNoIndex;
  vStateContext* stateContext = nullptr;  ///< the device's
  handletd<vFrameBuffer> backBuffer;
  vCaptureDescription* capture = nullptr;
  vSyncedCaptureDescription* syncedCapture = nullptr;
  ZUN::vUInt128 uid{};
  uint32_t frameNumber = 0;
  std::vector<std::unique_ptr<vRenderRequest::OwnedObject>> ownedObjects;
  std::vector<DataUpdate> dataUpdates;

  // Built by the stages. The first three have one element for each slot of `layers`.
  vArray<vArray<vRecyclePoolRef<vCullingPass>>> cullingPassLists;
  vArray<vRenderPassDesc> passDescs;
  vArray<vDisplayList*> displayLists;
  vArray<vRecyclePoolRef<vLightCullingPass>> lightCullingPasses;
  std::unordered_map<CullingKey, uint32_t, CullingKey::Hash> cullingKeys;  ///< to the index in `cullingCameras`
  vArray<vCamera*> cullingCameras;                                         ///< one for each distinct view
  vArray<ExecuteEntry> executeEntries;
  std::unordered_map<uint32_t, vAccelerationStructure*> frameMap0;  ///< the structures being built, by resource id
  std::unordered_map<uint32_t, vShaderBindingTable*> frameMap1;     ///< their binding tables
  vFrameStatistics statistics;

  // What is current while a pass is prepared, fed or executed.
  uint32_t layerIndex = kNoIndex;
  ZUN::vRefPtr<vPassBase> pass;
  vCullingPass* cullingPass = nullptr;
  vLightCullingPass* lightCullingPass = nullptr;
  vDisplayList* displayList = nullptr;  ///< set by the culling system that pushes
  vCamera* camera = nullptr;            ///< set by the pass that executes
  vxRenderBatch* renderBatch = nullptr;
  vxResourceBatch* resourceBatch = nullptr;
  ZUN::vUInt128 commandCounter{};  ///< key of the last command recorded
  RenderModeFlags renderMode = ERenderMode::Color;
  const vRuntimeMaterial* runtimeMaterial = nullptr;
  handletd<vConstantsBlockSet> constantsBlockSet;
  handletd<vRstState> materialState;
  handletd<vRstState> shaderState;
  handletd<vRstMesh> inputAssembly;

  // Set by the headset pose pass.
  vCamera* leftEyeCamera = nullptr;
  vCamera* rightEyeCamera = nullptr;
  bool stereo = false;

  // For the host's culling systems, which meet the context in `PreCull`.
  bool aborted = false;  ///< drops the request before anything is prepared
  vOcclusionContext* occlusionContext = nullptr;
  float semanticFloat = 0.1f;    ///< the time step, the value of "DeltaTime"
  void* semanticArg3 = nullptr;  ///< reaches the host's semantics as `vSemanticContext::pushData2`
  ZUN::vFrameAllocator frameAllocator{kFrameMemoryBytes, kFrameMemoryAlignment};
  vArray<void*> cullingAux;  ///< emptied together with `cullingCameras`
  uint32_t scratchCount = 0;
  std::array<std::byte, 4096> scratch{};
  HostTable hostTable0;
  HostTable hostTable1;
};
