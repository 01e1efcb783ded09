/*
 * Sends node boxes to an occlusion context and uses its answers to decide which passes a node is
 * kept out of. PreCull refreshes changed placements, queries the nodes and collects the results by
 * node id. Prepare then pushes the nodes according to m_results, so run before PreCull it would
 * use older answers.
 */
#include "host/OcclusionCS.h"

#include <algorithm>
#include <utility>

#include "frame/vNodePusher.h"
#include "frame/vPushContext.h"
#include "scene/vNode3D.h"

namespace example {

vRecyclePoolRef<vPushContext> OcclusionCS::PreCull(vRecyclePoolRef<vPushContext> context) {
  const uint32_t count = GetNumberOfNodes();
  m_placements.resize(count);
  m_matrices.Resize(count);
  m_nodeIds.Resize(count);
  // If either array falls short of `count` after Resize, no query is made and `context` gets no
  // occlusion context.
  if (m_matrices.Count() == count && m_nodeIds.Count() == count) {
    for (uint32_t position = 0; position < count; ++position) _Refresh(position);
    vOcclusionSystem::QueryNodes(m_occlusion.get(), m_matrices, m_moved, m_nodeIds, nullptr, 0);
    context->occlusionContext = m_occlusion.get();
  }

  // Indexed by node id, not position: ids 3 and 9 need 10 entries.
  m_results.Resize(m_nodeIds.IsEmpty() ? 0 : std::ranges::max(m_nodeIds) + 1);
  std::ranges::fill(m_results, vOcclusionSystem::kNotTested);
  vOcclusionSystem::GetResults(m_occlusion.get(), m_results);
  return context;
}

void OcclusionCS::_Refresh(uint32_t position) {
  const vNode3D& node = *GetNode(position);
  Placement now{node.GetID(), node.GetWorldMatrix(), vRenderMatrix::GetUID(node.GetWorldMatrix())};
  (void)node.GetOSBB(now.box);
  // The exchange stores the new placement even as it compares the old one, so an unchanged node
  // ends here.
  if (std::exchange(m_placements[position], now) == now) return;

  m_matrices[position] = now.matrix;
  m_nodeIds[position] = now.nodeId;
  m_moved.Set(position);
  // Also for a node that has only moved: it outdates the answers about the old place.
  vOcclusionSystem::SetAABB(m_occlusion.get(), position, {{now.box.center, 1}, {now.box.halfExtents, 0}}, now.nodeId);
}

bool OcclusionCS::_IsHidden(uint32_t nodeId) const {
  return nodeId < m_results.Count() && m_results[nodeId] == vOcclusionSystem::kOccluded &&
         vOcclusionSystem::IsOcclusionResultValid(m_occlusion.get(), nodeId);
}

void OcclusionCS::Prepare(vPushContext& context) {
  vNodePusher pusher(context);
  m_drawnCount = 0;
  for (uint32_t position = 0; position < GetNumberOfNodes(); ++position) {
    const vNode3D& node = *GetNode(position);
    const bool isHidden = _IsHidden(node.GetID());
    pusher.Push(node, node.GetFilters().to_ullong(), isHidden ? vRenderPassDesc::kRequireOcclusion : 0);
    m_drawnCount += !isHidden;
  }
}

}  // namespace example
