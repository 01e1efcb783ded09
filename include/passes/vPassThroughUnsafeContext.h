#pragma once

#include <cstdint>
#include <vector>

#include "effects/vSemanticContext.h"
#include "graphics/vPassThroughContext.h"
#include "scene/vCamera.h"

/// A pass-through context that can also show its views as cameras, so that a host's own updaters can run the ordinary
/// semantics on them. What it takes from a push context is valid only within that frame. Frame thread only.
class VRENDER_API vPassThroughUnsafeContext : public vPassThroughContext {
 public:
  vPassThroughUnsafeContext(uint8_t swapchainCount, uint8_t viewCount);

  vPassThroughUnsafeContext* GetUnsafe() override { return this; }
  void InvalidateCameras() override;

  /// Makes a new copy of each of the request's cameras for every swap chain and view.
  void SetPushContext(const vPushContext* context);
  /// The push context's semantic context, with the cameras of one view and their latest matrices; without a current
  /// camera for an index out of range. It is valid until the next call.
  const vSemanticContext& GetSemanticContext(uint32_t camera, uint32_t swapchain, uint32_t view);

 private:
  struct CameraCopy {
    ZUN::vRefPtr<vCamera> camera;
    bool isSetUp = false;
  };

  struct Record {
    std::vector<CameraCopy> copies;
    vArray<vCamera*> cameras;  // the same, as semantics take them
  };

  vSemanticContext m_semantics;
  std::vector<Record> m_records;  // swap chain by swap chain
};
