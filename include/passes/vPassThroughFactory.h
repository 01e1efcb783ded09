#pragma once

#include <cstdint>
#include <memory>

#include "graphics/vPassThroughContext.h"
#include "kernel/vArray.h"

class vCamera;
struct vCameraBuildData;
struct vSemanticContext;

/// Makes the contexts for `vRenderRequest::passThroughContext`. A context keeps the cameras of the first request that
/// it meets, so requests with other cameras need another. No lock is taken.
class VRENDER_API vPassThroughFactory {
 public:
  /// May return null, for a camera that needs no updater.
  using CameraViewsFactory = std::unique_ptr<vPassThroughContext::CameraViewsUpdater> (*)(
      const vPassThroughContext& context, const vCameraBuildData& data);

  /// An eye that stands for whichever view of a block is being written.
  static constexpr int8_t kAnyView = -1;

  vPassThroughFactory() = delete;

  /// Takes its views from the headset. The scale of `trackingToWorld` makes the viewer that much larger.
  /// `projectionOffset` shifts the pictures in clip space, for jitter; `clipRange` is near and far. `result` is what
  /// `UpdateRootViews` returns when it had poses.
  static std::shared_ptr<vPassThroughContext> CreateOpenVRHMDContext(const ZUN::vMatrix44d& trackingToWorld,
                                                                     const ZUN::vVec2d& projectionOffset,
                                                                     const ZUN::vVec2d& clipRange,
                                                                     uint8_t swapchainCount, uint8_t viewCount,
                                                                     bool result);
  /// Needs no headset: it shifts views 0 and 1 sideways by -4 and 4, and views 2 and 3 by -8 and 8.
  /// Only the low 8 bits of the counts are used.
  static std::shared_ptr<vPassThroughContext> CreateDebugViveContext(uint32_t swapchainCount, uint32_t viewCount,
                                                                     bool result);

  static void ConfigureMatrixSet(vPassThroughContext::MatrixSet& set, const vCamera& camera);
  /// Whether the current camera is one that a pass-through context drives. `camera` gets its index, and `eye` the view
  /// to write.
  static bool IsInPassThroughMode(const vSemanticContext& context, uint32_t& camera, int8_t& eye);
  /// For the cameras whose build data has that `semanticId`. False when the id is taken. Register before rendering.
  static bool RegisterCameraViewsSemantic(uint32_t id, CameraViewsFactory factory);
};

/// The one context that has no views and changes nothing.
VRENDER_API std::shared_ptr<vPassThroughContext> GetNullPassThroughContext();

/// With `seed`, the root view starts again from the sensor camera whenever that has changed.
/// False when the context has no such view.
VRENDER_API bool DeclareRootView(vPassThroughContext& context, uint32_t camera, uint32_t swapchain, uint32_t view,
                                 const vCamera& sensor, bool seed);
/// Gives the context its cameras, with their present matrices as the base. False when it has some already, when there
/// are none, and at a null one.
VRENDER_API bool PushContextCameras(vPassThroughContext& context, const vArray<vCamera*>& cameras);
