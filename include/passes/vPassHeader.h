#pragma once

#include <array>
#include <cstdint>

#include "graphics/vStateCommands.h"
#include "passes/vLayerConfig.h"
#include "scene/vColorMode.h"

/// The keys that all pass types share, as read; also known as `vPassBase::Header`. Every type's header derives from it.
struct vPassHeader {
  // Bits of `flags`: what the description gave.
  static constexpr uint32_t kViewport = 1;
  static constexpr uint32_t kScissor = 2;
  static constexpr uint32_t kBlendOverride = 4;
  static constexpr uint32_t kRasterizerOverride = 8;
  static constexpr uint32_t kDepthStencilOverride = 16;

  vPoolString name;
  vPoolString depthStencilTarget;
  uint32_t depthStencilTargetSlice = 0;
  vPoolList renderTargets;
  vPoolList renderTargetSlices;
  uint32_t renderTargetMipSlice = 0;
  uint32_t stencilRef = 0;
  uint32_t clearMask = 0;  ///< which of the three clear values were given, as bits of vClearMask
  uint32_t flags = 0;
  uint32_t gpuMask = 0;
  float clearZ = 0;
  std::array<float, 4> clearColor{};
  vViewport viewport;
  vScissor scissor;
  bool isLayered = false;
  uint32_t multiviewSliceCount = 0;
  vColorMode::Type colorMode = vColorMode::Type::Linear;
  uint32_t skipFlag = 0;
};
static_assert(sizeof(vPassHeader) == 124);
