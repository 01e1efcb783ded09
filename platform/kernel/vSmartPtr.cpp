#include "kernel/vSmartPtr.h"

namespace ZUN {

constinit vSmartPtrObject::Link vSmartPtrObject::s_NullLink = {nullptr, UINT32_MAX, 0};

vSmartPtrObject::vSmartPtrObject() : m_link(new Link{this, 0, 0}) {}

vSmartPtrObject::~vSmartPtrObject() {
  m_link->object = nullptr;
  if (m_link->linkCount == 0) vSmartPtrManager::ReleaseLink(m_link);
}

uint32_t vSmartPtrObject::GetWeakReferenceCount() const {
  return m_link->linkCount - (m_link->strongCount > 0 ? 1 : 0);
}

void vSmartPtrObject::Destroy() {
  if (!m_isDestroyed.exchange(true)) _Destroy();
}

void vSmartPtrObject::_Destroy() { delete this; }

void vSmartPtrManager::ReleaseLink(Link* link) { delete link; }

void vSmartPtrManager::_OnLastStrongHolderGone(Link* link) {
  if (vSmartPtrObject* object = link->object; object && !object->m_isDestroyed.exchange(true)) object->_Destroy();
  // A holder that came and went during the object's destruction leaves the link to the object's destructor.
  if (--link->linkCount == 0 && !link->object) ReleaseLink(link);
}

}  // namespace ZUN
