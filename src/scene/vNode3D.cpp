#include "scene/vNode3D.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "frame/vNode3DCS.h"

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

// Several threads may each drop the last reference of a node, and all of them then reach the id table, the matrix pool
// and a culling system. Recursive, because a host's renderable may hold nodes.
constinit std::recursive_mutex s_lifeMutex;

}  // namespace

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
