#pragma once

#include <bitset>
#include <cstdint>

#include "core/vSortOrder.h"
#include "graphics/vBlendState.h"
#include "graphics/vDepthStencilState.h"
#include "graphics/vRasterizerState.h"
#include "kernel/vHandle.h"
#include "kernel/vRefPtr.h"
#include "scene/vColorMode.h"
#include "shaders/vShaderOptions.h"

class vCamera;
class vDisplayList;

/// One view of one pass, as the culling systems see it: from where, which nodes, and where their draws go.
/// A pass takes it from the render manager's pool and fills it; it lives for one frame.
struct vCullingPass {
  static constexpr uint32_t kNoLightCulling = 0xFFFFFFFF;

  vCullingPass() {
    rasterizer.SetDefault();
    depthStencil.SetDefault();
    blend.SetDefault();
  }

  ZUN::vRefPtr<vCamera> camera;
  uint32_t cullingCameraIndex = 0;  ///< written by `vPushContext::AddCullingCamera`
  handletd<vShaderOptions> shaderOptions;
  std::bitset<64> filterMask;                    ///< a node needs one of these filters
  std::bitset<64> requiredFilterMask;            ///< and all of these
  uint32_t lightCullingIndex = kNoLightCulling;  ///< in the push context's light-culling passes
  vSortOrder::Type sortOrder = vSortOrder::StateSort;
  uint32_t width = 0;  ///< of the target, in pixels
  uint32_t height = 0;
  // The pass's states, whose protected fields override the materials'.
  vRasterizerState::Desc rasterizer;
  vDepthStencilState::Desc depthStencil;
  vBlendState::Desc blend;
  vColorMode::Type colorMode = vColorMode::Linear;
  vDisplayList* displayList = nullptr;
};
