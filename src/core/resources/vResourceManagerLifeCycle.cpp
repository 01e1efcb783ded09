/*
 * Creates and destroys the one vResourceManager, passing on whether that succeeded.
 */
#include "core/vResourceManagerLifeCycle.h"

#include "core/vResourceManager.h"

bool vResourceManagerLifeCycle::Initialize() { return vResourceManager::CreateInstance(); }

bool vResourceManagerLifeCycle::Terminate() { return vResourceManager::DestroyInstance(); }
