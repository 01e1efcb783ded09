#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "core/vSortOrder.h"
#include "graphics/vClearCommands.h"
#include "graphics/vDescriptorSet.h"
#include "graphics/vStateCommands.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "scene/vColorMode.h"

class vShaderOptions;

/// Where and how one pass draws. The pass fills it while it prepares; display lists and material tables are keyed by
/// it. A plain value.
struct VRENDER_API vRenderPassDesc {
  // Bits of `flags`.
  static constexpr uint32_t kScissor = 1;             ///< `scissor` is valid
  static constexpr uint32_t kClears = 2;              ///< `clear` is valid
  static constexpr uint32_t kRequireOcclusion = 4;    ///< for the host's culling systems
  static constexpr uint32_t kRayTracing = 8;          ///< the pass builds the acceleration structure `resource`
  static constexpr uint32_t kRequireRTMaterial = 16;  ///< ... with a hit group for each material
  static constexpr uint32_t kRequireGPUPicking = 32;  ///< for the host's culling systems

  static const vRenderPassDesc kNull;

  uint32_t flags = 0;
  handletd<vShaderOptions> shaderOptions;
  vColorMode::Type colorMode{};
  uint32_t cullingCamera = 0;          ///< index in the push context's culling cameras
  uint32_t resource = 0;               ///< name id of the acceleration structure
  std::bitset<64> filterMask;          ///< an object is drawn if it has one of these filters
  std::bitset<64> requiredFilterMask;  ///< ... and all of these
  std::vector<vCommandData_Resource> bindings;
  handletd<vFrameBuffer> frameBuffer;
  vStereoType::Type frameBufferMode = vStereoType::Mono;  ///< the eye of a back buffer
  vCommandData_ClearCurrentFBO clear{};
  vViewport viewport{};
  vScissor scissor{};
  vSortOrder::Type sortOrder{};
  handletd<vRstState> stateGroup;  ///< the pass's states override

  bool operator==(const vRenderPassDesc&) const = default;
};
