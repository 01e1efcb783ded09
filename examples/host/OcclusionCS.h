#pragma once

#include <memory>
#include <vector>

#include "frame/vNullCS.h"
#include "frame/vOcclusionSystem.h"
#include "kernel/vBoxVolume.h"
#include "scene/vRenderMatrix.h"

namespace example {

/// A culling system that keeps hidden nodes out of the passes with "RequireOcclusion". The layer needs an "Occlusion"
/// pass after those; other passes, such as those of shadows, get every node.
///
/// It asks about all its nodes in every frame, and goes by the latest answer. That is a frame or two old, so a part
/// that the camera uncovers comes in that much later. A part that moves is always drawn. It serves one view: a host
/// with several keeps a context for each. Create and release it while the engine runs.
class OcclusionCS : public vNullCS {
 public:
  vRecyclePoolRef<vPushContext> PreCull(vRecyclePoolRef<vPushContext> context) override;
  void Prepare(vPushContext& context) override;

  /// Of the last frame.
  uint32_t GetDrawnCount() const { return m_drawnCount; }

 private:
  /// What the context was last told of a position.
  struct Placement {
    uint32_t nodeId = UINT32_MAX;
    vRenderMatrix::Handle matrix;
    uint32_t matrixStamp = 0;
    ZUN::vBoxVolume box;

    bool operator==(const Placement&) const = default;
  };

  void _Refresh(uint32_t position);
  bool _IsHidden(uint32_t nodeId) const;

  const std::unique_ptr<vOcclusionContext, void (*)(vOcclusionContext*)> m_occlusion{vOcclusionSystem::CreateContext(),
                                                                                     vOcclusionSystem::DeleteContext};
  // By position.
  std::vector<Placement> m_placements;
  vArray<vRenderMatrix::Handle> m_matrices;
  ZUN::vSIMDArray<uint32_t, 4> m_nodeIds;
  ZUN::vBitSet m_moved;

  vArray<uint8_t> m_results;  // by node id
  uint32_t m_drawnCount = 0;
};

}  // namespace example
