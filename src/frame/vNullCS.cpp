#include "frame/vNullCS.h"

#include <array>
#include <new>
#include <utility>

#include "frame/vDisplayList.h"
#include "frame/vPushContext.h"
#include "frame/vPushParameters.h"
#include "kernel/vAssert.h"
#include "kernel/vLog.h"
#include "scene/vNode3D.h"
#include "scene/vRenderable.h"

namespace {

constexpr uint32_t kNoOffset = 0xFFFFFFFF;

/// The passes of a layer that receive nodes.
class PassList {
 public:
  explicit PassList(vPushContext& context) : m_context(context) {
    for (uint32_t layer = 0; layer < context.passDescs.Count() && m_count < vNullCS::kMaxPasses; ++layer) Add(layer);
  }

  bool IsEmpty() const { return m_count == 0; }

  void Push(const vNode3D& node, uint64_t filters) {
    const vRenderable* renderable = node.GetRenderable();
    if (!renderable) return;

    vPushParameters parameters{
        .boundingSphere = &node.GetBoundingSphere(), .views = m_views.data(), .worldMatrix = node.GetWorldMatrix()};
    bool isTraced = false;
    for (uint32_t i = 0; i < m_count; ++i) {
      const vPushParameters::View& view = m_views[i];
      if (!(filters & view.filterMask) || (filters & view.requiredFilterMask) != view.requiredFilterMask) continue;

      // One ray-tracing push reaches the structures of all such passes.
      parameters.rayTracing = m_passes[i].isRayTracing;
      if (parameters.rayTracing && std::exchange(isTraced, true)) continue;
      MakeCurrent(i);
      (parameters.rayTracing ? node.GetBVHRenderable() : renderable)->Push(m_context, parameters);
    }
  }

 private:
  struct Pass {
    uint32_t layerIndex;
    bool isRayTracing;
  };

  void Add(uint32_t layer) {
    const vRenderPassDesc& desc = m_context.passDescs[layer];
    if (desc.filterMask.none() && desc.requiredFilterMask.none()) return;

    const auto& cullingPasses = m_context.cullingPassLists[layer];
    vCullingPass* cullingPass = cullingPasses.IsEmpty() ? nullptr : cullingPasses[0].Get();
    vDisplayList* displayList = m_context.displayLists[layer];
    if (!cullingPass || !cullingPass->camera || !displayList) return;

    vPushParameters::View& view = m_views[m_count];
    view = {.cullingPass = cullingPass,
            .displayList = displayList,
            .cameraIndex = cullingPass->cullingCameraIndex,
            .cameraBit = 1u << cullingPass->cullingCameraIndex % 32,
            .filterMask = cullingPass->filterMask.to_ullong(),
            .requiredFilterMask = cullingPass->requiredFilterMask.to_ullong()};
    cullingPass->camera->GetRenderSAG(view.lodFactor, view.lodScale);
    m_passes[m_count++] = {layer, (desc.flags & vRenderPassDesc::kRayTracing) && !m_context.frameMap0.empty()};
  }

  void MakeCurrent(uint32_t index) {
    const vPushParameters::View& view = m_views[index];
    m_context.layerIndex = m_passes[index].layerIndex;
    m_context.displayList = view.displayList;
    m_context.renderBatch = view.displayList->GetRenderBatch();
    m_context.cullingPass = view.cullingPass;
    m_context.lightCullingPass = m_context.GetLightCullingPass(view.cullingPass);
    const ZUN::vRefPtr<vPassBase>& pass = m_context.layers[m_context.layerIndex];
    if (m_context.pass != pass) m_context.pass = pass;
  }

  vPushContext& m_context;
  std::array<vPushParameters::View, vNullCS::kMaxPasses> m_views;
  std::array<Pass, vNullCS::kMaxPasses> m_passes;
  uint32_t m_count = 0;
};

void Detach(vNode3D& node) {
  node.SetCullingSystem(nullptr);
  node.SetCullingSystemOffset(kNoOffset);
}

}  // namespace

vNullCS* vNullCS::CreateInstance() { return new (std::nothrow) vNullCS; }

vNullCS::vNullCS(const vNullCS& other) : vNode3DCS(other) { *this = other; }

vNullCS& vNullCS::operator=(const vNullCS& other) {
  if (this == &other) return *this;
  Clear();
  vNode3DCS::operator=(other);
  m_nodes = other.m_nodes;
  for (Entry& entry : m_nodes) entry.isOwn = false;
  return *this;
}

vNullCS::~vNullCS() { vNullCS::Clear(); }

void vNullCS::Clear() {
  // The other nodes are those of a system that this one was copied from, and may be gone.
  for (const Entry& entry : m_nodes)
    if (entry.isOwn) Detach(*entry.node);
  m_nodes = {};
}

void vNullCS::Cull(vPushContext&) const {}

void vNullCS::Prepare(vPushContext& context) {
  PassList passes(context);
  if (passes.IsEmpty() || m_nodes.IsEmpty()) return;

  for (const Entry& entry : m_nodes) passes.Push(*entry.node, entry.filters);

  context.displayList = nullptr;
  context.cullingPass = nullptr;
  context.lightCullingPass = nullptr;
  context.pass = nullptr;
}

void vNullCS::AddNode3D(vNode3D* node) {
  if (!node) return;
  if (!node->GetRenderable()) {
    ZUN::LogDefault(ZUN::kLogWarning, "vNullCS::AddNode3D : Trying to add a node without renderable");
    return;
  }
  if (_IsNodeHere(node)) return UpdateNode3D(node);

  // A node knows one system only; an entry left in another would dangle once the node is destroyed.
  if (vNode3DCS* previous = node->GetCullingSystem(); previous && previous != this) previous->RemoveNode3D(node);
  if (!m_nodes.Append({node->GetFilters().to_ullong(), node, true})) return;
  node->SetCullingSystem(this);
  node->SetCullingSystemOffset(m_nodes.Count() - 1);
}

void vNullCS::UpdateNode3D(vNode3D* node) {
  if (!node) return;
  if (!node->GetRenderable()) {
    ZUN::LogDefault(ZUN::kLogWarning, "vNullCS::UpdateNode3D : Trying to update a node without renderable");
    return;
  }
  if (_IsNodeHere(node)) m_nodes[node->GetCullingSystemOffset()].filters = node->GetFilters().to_ullong();
}

void vNullCS::RemoveNode3D(vNode3D* node) {
  if (!node) return;
  if (node->GetCullingSystem() != this)
    ZEKFatalError("AssertionFailed:iNode->GetCullingSystem() == this", "vNullCS", __LINE__);

  if (_IsNodeHere(node)) {
    const uint32_t offset = node->GetCullingSystemOffset();
    if (m_nodes.Last().isOwn) m_nodes.Last().node->SetCullingSystemOffset(offset);
    m_nodes.RemoveSwap(&m_nodes[offset]);
  }
  Detach(*node);
}

vNode3D* vNullCS::GetNode(uint32_t index) const { return index < m_nodes.Count() ? m_nodes[index].node : nullptr; }

uint32_t vNullCS::GetNumberOfNodes() const { return m_nodes.Count(); }

bool vNullCS::_IsNodeHere(const vNode3D* node) const {
  return node && node->GetCullingSystem() == this && GetNode(node->GetCullingSystemOffset()) == node;
}

void vNullCS::DisableRT() {
  for (const Entry& entry : m_nodes)
    if (vRenderable* renderable = entry.node->GetRenderable()) renderable->UnPrepareRT();
}
