#pragma once

#include <array>
#include <cstdint>

#include "effects/vSemanticContext.h"
#include "frame/vNullCS.h"
#include "frame/vPushParameters.h"

struct vLightCullingPass;
struct vxRenderBatch;

/// Hands nodes to those passes of a layer whose filters they match. A culling system makes one in its `Prepare`.
class VRENDER_API vNodePusher {
 public:
  explicit vNodePusher(vPushContext& context);
  /// Leaves the context without a current pass.
  ~vNodePusher();
  vNodePusher(const vNodePusher&) = delete;
  vNodePusher& operator=(const vNodePusher&) = delete;

  bool HasPasses() const { return m_count != 0; }
  /// Leaves out the passes that have any of `skippedFlags` among their `vRenderPassDesc::flags`.
  void Push(const vNode3D& node, uint64_t filters, uint32_t skippedFlags = 0);

 private:
  static constexpr uint32_t kNoView = ~0u;

  struct Pass {
    uint32_t layerIndex;
    uint32_t flags;
    bool isRayTracing;
  };

  void _Add(uint32_t layer);
  /// Whether the context still holds what _MakeCurrent(index) set.
  bool _IsCurrent(uint32_t index) const;
  void _MakeCurrent(uint32_t index);

  vPushContext& m_context;
  std::array<vPushParameters::View, vNullCS::kMaxPasses> m_views;
  std::array<Pass, vNullCS::kMaxPasses> m_passes;
  uint32_t m_count = 0;
  vSemanticContext m_semantics;  // for the view at m_semanticsView
  uint32_t m_semanticsView = kNoView;
  // What the context was last given, which the nodes of one view keep.
  uint32_t m_currentView = kNoView;
  vxRenderBatch* m_currentBatch = nullptr;
  vLightCullingPass* m_currentLightPass = nullptr;
};
