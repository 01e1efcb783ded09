/*
 * On destruction, takes a resource with both a type and a name out of the manager's tables.
 */
#include "core/vResource.h"

#include "core/vResourceManager.h"

vResource::~vResource() {
  if (m_resourceType.IsEmpty() || m_resourceName.IsEmpty()) return;
  if (vResourceManager* manager = vResourceManager::GetInstance()) manager->_Forget(*this);
}
