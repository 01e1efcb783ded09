#include "scene/vNode3D.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "core/vObjectPool.h"
#include "frame/vNode3DCS.h"
#include "kernel/vImmortal.h"

template <class CullingSystem, class Node>
void vNodeBaseTpl<CullingSystem, Node>::SetRenderable(vRenderable* renderable) {
  _StoreRenderable(renderable);
  UpdateNode3D();
}

template <class CullingSystem, class Node>
void vNodeBaseTpl<CullingSystem, Node>::UpdateNode3D() {
  if (m_cullingSystem) m_cullingSystem->UpdateNode3D(static_cast<Node*>(this));
}

template <class CullingSystem, class Node>
void vNodeBaseTpl<CullingSystem, Node>::RemoveNode3D() {
  if (m_cullingSystem) m_cullingSystem->RemoveNode3D(static_cast<Node*>(this));
}

template class vNodeBaseTpl<vNode3DCS, vNode3D>;

namespace {

// Several threads may each drop the last reference of a node, and all of them then reach the node pool, the id table,
// the matrix pool and a culling system. Recursive, because a host's renderable may hold nodes.
constinit std::recursive_mutex s_lifeMutex;

struct alignas(vNode3D) NodeStorage {
  std::byte bytes[sizeof(vNode3D)];
};

constexpr size_t kNodesPerBlock = 1024;
using NodePool = vObjectPool<NodeStorage, kNodesPerBlock>;

/// Outlives the nodes that a host keeps in static objects.
NodePool& GetNodePool() {
  static ZUN::vImmortal<NodePool> s_pool;
  return *s_pool;
}

}  // namespace

void* vNode3D::operator new(size_t size, const std::nothrow_t&) noexcept {
  return size == sizeof(vNode3D) ? GetNodePool().Create() : nullptr;
}

void vNode3D::operator delete(void* node) noexcept {
  if (node) GetNodePool().Destroy(static_cast<NodeStorage*>(node));
}

vNode3D* vNode3D::CreateInstance() {
  const std::lock_guard lock(s_lifeMutex);
  vNode3D* node = new (std::nothrow) vNode3D;
  if (!node || node->GetID() != kNoID) return node;
  delete node;
  return nullptr;
}

void vNode3D::Release() const {
  if ((--m_referenceWord & kCountMask) != 0) return;
  _Destroy();
  _WaitForDeletion();
  const std::lock_guard lock(s_lifeMutex);
  delete this;
}

void vNode3D::Destroy() {
  m_referenceWord += kOneBusy;
  _Destroy();
  m_referenceWord -= kOneBusy;
}

void vNode3D::SetReferenceCount(uint32_t count) {
  uint32_t word = m_referenceWord;
  m_referenceWord.compare_exchange_strong(word, (word & ~kCountMask) | (count & kCountMask));
}

void vNode3D::_WaitForDeletion() const {
  constexpr std::chrono::milliseconds kPollInterval(50);
  while ((m_referenceWord & kBusyMask) != 0) std::this_thread::sleep_for(kPollInterval);
}
