/*
 * Pushes a node's renderable into the passes whose filters accept it. Construction gathers a view
 * for each usable layer, up to a fixed number. Push then walks these views, makes a matching one
 * current in the shared push context if it is not so already, and hands the renderable over. The
 * context's current objects are unset again at destruction, so a pusher should live only as long
 * as its run of pushes.
 */
#include "frame/vNodePusher.h"

#include <utility>

#include "frame/vDisplayList.h"
#include "frame/vPushContext.h"
#include "scene/vNode3D.h"
#include "scene/vRenderable.h"

vNodePusher::vNodePusher(vPushContext& context) : m_context(context) {
  for (uint32_t layer = 0; layer < context.passDescs.Count() && m_count < vNullCS::kMaxPasses; ++layer) _Add(layer);
}

vNodePusher::~vNodePusher() {
  m_context.displayList = nullptr;
  m_context.cullingPass = nullptr;
  m_context.lightCullingPass = nullptr;
  m_context.pass = nullptr;
}

inline bool vNodePusher::_IsCurrent(uint32_t index) const {
  // A renderable's push may have made another pass current.
  const vPushParameters::View& view = m_views[index];
  // Checks the context fields that _MakeCurrent sets, so consecutive nodes in one view skip that
  // work.
  return m_currentView == index && m_context.layerIndex == m_passes[index].layerIndex &&
         m_context.displayList == view.displayList && m_context.renderBatch == m_currentBatch &&
         m_context.cullingPass == view.cullingPass && m_context.lightCullingPass == m_currentLightPass &&
         m_context.pass == m_context.layers[m_context.layerIndex];
}

void vNodePusher::Push(const vNode3D& node, uint64_t filters, uint32_t skippedFlags) {
  const vRenderable* renderable = node.GetRenderable();
  if (!renderable) return;

  vPushParameters parameters{
      .boundingSphere = &node.GetBoundingSphere(), .views = m_views.data(), .worldMatrix = node.GetWorldMatrix()};
  bool isTraced = false;
  for (uint32_t i = 0; i < m_count; ++i) {
    const vPushParameters::View& view = m_views[i];
    // Filters need one bit of filterMask and all of requiredFilterMask: 0110 passes masks 0010 and
    // 0100, but fails a required mask of 1100.
    if (!(filters & view.filterMask) || (filters & view.requiredFilterMask) != view.requiredFilterMask) continue;
    if (m_passes[i].flags & skippedFlags) continue;

    // One ray-tracing push reaches the structures of all such passes.
    parameters.rayTracing = m_passes[i].isRayTracing;
    if (parameters.rayTracing && std::exchange(isTraced, true)) continue;
    if (!_IsCurrent(i)) _MakeCurrent(i);
    parameters.semantics = &m_semantics;
    (parameters.rayTracing ? node.GetBVHRenderable() : renderable)->Push(m_context, parameters);
  }
}

void vNodePusher::_Add(uint32_t layer) {
  const vRenderPassDesc& desc = m_context.passDescs[layer];
  if (desc.filterMask.none() && desc.requiredFilterMask.none()) return;

  const auto& cullingPasses = m_context.cullingPassLists[layer];
  vCullingPass* cullingPass = cullingPasses.IsEmpty() ? nullptr : cullingPasses[0].Get();
  vDisplayList* displayList = m_context.displayLists[layer];
  // Returning before m_count grows leaves the place free for the next layer.
  if (!cullingPass || !cullingPass->camera || !displayList) return;

  vPushParameters::View& view = m_views[m_count];
  // The bit wraps after 32 cameras: index 35 gives 1 << 3, the same bit as index 3.
  view = {.cullingPass = cullingPass,
          .displayList = displayList,
          .cameraIndex = cullingPass->cullingCameraIndex,
          .cameraBit = 1u << cullingPass->cullingCameraIndex % 32,
          .filterMask = cullingPass->filterMask.to_ullong(),
          .requiredFilterMask = cullingPass->requiredFilterMask.to_ullong()};
  // Has to follow the assignment above, which resets the whole view, these two values included.
  cullingPass->camera->GetRenderSAG(view.lodFactor, view.lodScale);
  // With an empty frameMap0, a ray-tracing layer gets the ordinary renderable like any other.
  m_passes[m_count++] = {layer, desc.flags,
                         (desc.flags & vRenderPassDesc::kRayTracing) && !m_context.frameMap0.empty()};
}

void vNodePusher::_MakeCurrent(uint32_t index) {
  const vPushParameters::View& view = m_views[index];
  m_context.layerIndex = m_passes[index].layerIndex;
  m_context.displayList = view.displayList;
  m_context.renderBatch = view.displayList->GetRenderBatch();
  m_context.cullingPass = view.cullingPass;
  m_context.lightCullingPass = m_context.GetLightCullingPass(view.cullingPass);
  const ZUN::vRefPtr<vPassBase>& pass = m_context.layers[m_context.layerIndex];
  if (m_context.pass != pass) m_context.pass = pass;
  // Remembered so that _IsCurrent notices when a push has changed the context.
  m_currentView = index;
  m_currentBatch = m_context.renderBatch;
  m_currentLightPass = m_context.lightCullingPass;
  // What it reads of the context is the same for every node of the view.
  if (std::exchange(m_semanticsView, index) != index) vSemanticContext::CreateFromPushContext(m_context, m_semantics);
}
