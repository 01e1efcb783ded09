#pragma once

#include <array>

#include "frame/occlusion/Answers.h"
#include "scene/vMaterial.h"

namespace vOcclusionSystem {

/// The materials of a context. One is null when its effect could not be had.
struct Materials {
  using Material = ZUN::vSmartPtr<vMaterial>;

  /// The threads of one work group of the world-view compute pass, and the matrix slots that each of them takes.
  static constexpr uint32_t kLocalSize = 16;
  static constexpr uint32_t kSlotsPerThread = 16;

  struct View {
    Material occlusion;
    Material debugBoxes;
    Material pack;
  };

  Materials();
  /// Sets the techniques and options, the first time.
  void Prepare();

  Material worldView;
  std::array<View, kViewCount> views;
  bool isPrepared = false;  ///< never while one is missing
};

}  // namespace vOcclusionSystem
