#pragma once

#include <array>
#include <cstdint>

/// What one request cost in one frame. The render manager reports the sums to the profiler.
struct vFrameStatistics {
  uint32_t materialChanges = 0;  ///< of the state that `vPushContext::BindMaterial` binds
  uint32_t passMaterials = 0;    ///< materials that passes prepared through their `passTable`
  uint32_t shaderChanges = 0;
  /// For the host's culling systems to count with.
  std::array<uint32_t, 5> hostCounters{};
};
