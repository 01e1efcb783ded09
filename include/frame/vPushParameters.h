#pragma once

#include <cstdint>

#include "kernel/vHandle.h"
#include "kernel/vTSphere.h"

class vDisplayList;
class vRenderMatrix;
struct vCullingPass;
struct vSemanticContext;

/// What a culling system tells a renderable about the node that it pushes.
struct vPushParameters {
  /// One of the passes that the culling system serves this frame.
  struct View {
    vCullingPass* cullingPass = nullptr;
    vDisplayList* displayList = nullptr;
    uint32_t cameraIndex = 0;  ///< in `vPushContext::cullingCameras`
    uint32_t cameraBit = 0;    ///< 1 << cameraIndex
    uint64_t filterMask = 0;
    uint64_t requiredFilterMask = 0;
    float lodFactor = 0.0f;  ///< the level-of-detail metric is lodScale * radius * lodFactor
    float lodScale = 0.0f;
  };

  static constexpr uint32_t kAllViews = 0xFFFFFFFF;

  const ZUN::vTSphere<float>* boundingSphere = nullptr;  ///< without it there is no level of detail
  const View* views = nullptr;
  uint32_t visibilityMask = kAllViews;  ///< the `cameraBit` of every view that sees the node
  handletd<vRenderMatrix> worldMatrix;
  uint32_t userData = 0;    ///< for a host's own culling systems and renderables
  bool rayTracing = false;  ///< register instances with the acceleration structures instead of drawing
  /// Made from the push context for the current view and kept for all the nodes that the culling system pushes into
  /// it, so that a renderable need not make one for each; null when the renderable is to make its own. A renderable
  /// may set its node's inputs in it, and clears them again before it returns.
  vSemanticContext* semantics = nullptr;
};
