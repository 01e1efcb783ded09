/*
 * Gives nodes their ids and holds their renderables and world matrix. A process-wide table maps an
 * id back to its node from construction to destruction. The matrix is either the node's own, made
 * on demand and deleted with it, or a handle set from outside, which the node leaves undeleted.
 */
#include "scene/vNodeBase.h"

#include "kernel/vArray.h"
#include "kernel/vImmortal.h"
#include "scene/vRenderable.h"

namespace {

class IDTable {
 public:
  // Reuses the id given back last, so an id may name another node later. Returns kNoID when memory
  // runs out.
  uint32_t Take(vNodeBase* node) {
    if (!m_freeIDs.IsEmpty()) {
      const uint32_t id = m_freeIDs.Last();
      m_freeIDs.RemoveLast();
      m_nodes[id] = node;
      return id;
    }
    // Room for every id, so that giving one back cannot fail.
    const bool hasGrown = m_freeIDs.EnsureCapacity(m_nodes.Count() + 1) && m_nodes.Append(node);
    return hasGrown ? m_nodes.Count() - 1 : vNodeBase::kNoID;
  }

  void GiveBack(uint32_t id) {
    if (id == vNodeBase::kNoID) return;
    m_nodes[id] = nullptr;
    m_freeIDs.Append(id);
  }

  vNodeBase* Find(uint32_t id) const { return id < m_nodes.Count() ? m_nodes[id] : nullptr; }

 private:
  vArray<vNodeBase*> m_nodes;
  vArray<uint32_t> m_freeIDs;
};

/// Outlives the nodes that a host keeps in static objects.
IDTable& GetIDTable() {
  static ZUN::vImmortal<IDTable> s_table;
  return *s_table;
}

}  // namespace

vNodeBase::vNodeBase() : m_id(GetIDTable().Take(this)) {}

vNodeBase::~vNodeBase() {
  // Deletes the matrix if the node owns it.
  SetWorldMatrix({});
  GetIDTable().GiveBack(m_id);
}

vNodeBase* vNodeBase::GetNodeFromID(uint32_t id) { return GetIDTable().Find(id); }

vRenderable* vNodeBase::GetRenderable() { return m_renderable.Get(); }

const vRenderable* vNodeBase::GetRenderable() const { return m_renderable.Get(); }

// Falls back on the ordinary renderable while no separate one is set.
vRenderable* vNodeBase::GetBVHRenderable() { return (m_bvhRenderable ? m_bvhRenderable : m_renderable).Get(); }

const vRenderable* vNodeBase::GetBVHRenderable() const { return const_cast<vNodeBase*>(this)->GetBVHRenderable(); }

void vNodeBase::SetBVHRenderable(vRenderable* renderable) { m_bvhRenderable = renderable; }

void vNodeBase::_StoreRenderable(vRenderable* renderable) { m_renderable = renderable; }

void vNodeBase::SetWorldTransform(const ZUN::vMatrix44d& transform) {
  // A matrix set from outside is not written to, since others may share it: the node first swaps
  // it for one of its own.
  if (!IsOwnMatrix()) {
    m_worldMatrix = vRenderMatrix::Create(vRenderMatrix::kPersistent);
    SetOwnMatrix(static_cast<bool>(m_worldMatrix));
  }
  vRenderMatrix::Set(m_worldMatrix, transform);
}

void vNodeBase::SetWorldMatrix(vRenderMatrix::Handle matrix) {
  if (IsOwnMatrix()) vRenderMatrix::Delete(m_worldMatrix);
  SetOwnMatrix(false);
  m_worldMatrix = matrix;
}

vStatus vNodeBase::_GetOSBB(ZUN::vBoxVolume& box) const {
  const float radius = m_boundingSphere.radius;
  box = ZUN::vBoxVolume(m_boundingSphere.center, {radius, radius, radius});
  return kStatusOk;
}
