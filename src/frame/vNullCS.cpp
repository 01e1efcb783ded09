#include "frame/vNullCS.h"

#include <new>
#include <utility>

#include "frame/vNodePusher.h"
#include "kernel/vAssert.h"
#include "kernel/vLog.h"
#include "scene/vNode3D.h"
#include "scene/vRenderable.h"

namespace {

constexpr uint32_t kNoOffset = 0xFFFFFFFF;

void Detach(vNode3D& node) {
  node.SetCullingSystem(nullptr);
  node.SetCullingSystemOffset(kNoOffset);
}

/// A copy's nodes stay with the original, which detaches them.
template <class Entries>
Entries Borrowed(Entries entries) {
  for (auto& entry : entries) entry.isOwn = false;
  return entries;
}

}  // namespace

vNullCS* vNullCS::CreateInstance() { return new (std::nothrow) vNullCS; }

vNullCS::vNullCS(const vNullCS& other) : vNode3DCS(other), m_nodes(Borrowed(other.m_nodes)) {}

vNullCS& vNullCS::operator=(const vNullCS& other) {
  if (this == &other) return *this;
  Clear();
  vNode3DCS::operator=(other);
  m_nodes = Borrowed(other.m_nodes);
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
  vNodePusher pusher(context);
  if (!pusher.HasPasses()) return;
  for (const Entry& entry : m_nodes) pusher.Push(*entry.node, entry.filters);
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
