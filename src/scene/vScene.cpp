/*
 * Passes a push context through the scene's culling systems, which sit in three lists by
 * scheduling option, and on to its light systems. A system's option picks its list both on adding
 * and on removal, so it must stay the same in between.
 */
#include "scene/vScene.h"

#include "frame/vCullingSystem.h"
#include "frame/vPushContext.h"
#include "kernel/vProfiler.h"
#include "scene/vLightSystem.h"

namespace {

template <class System>
void RemoveFirst(vArray<ZUN::vSmartPtr<System>>& list, const System* system) {
  // The last entry fills the gap, so removal can change the order in which the rest run.
  if (const ZUN::vSmartPtr<System>* entry = list.Find(system)) list.RemoveSwap(entry);
}

}  // namespace

vScene* vScene::CreateInstance() { return new (std::nothrow) vScene; }

vScene::CullingList* vScene::_GetList(const vCullingSystem* system) {
  if (!system) return nullptr;
  switch (system->GetSchedulingOption()) {
    case vCullingSystem::SchedulingOption::First: return &m_cullingLists[kFirst];
    case vCullingSystem::SchedulingOption::Middle: return &m_cullingLists[kMiddle];
    case vCullingSystem::SchedulingOption::Last: return &m_cullingLists[kLast];
  }
  return nullptr;
}

bool vScene::AddCullingSystem(vCullingSystem* system) {
  CullingList* list = _GetList(system);
  return list && list->Emplace(system);
}

void vScene::RemoveCullingSystem(vCullingSystem* system) {
  if (CullingList* list = _GetList(system)) RemoveFirst(*list, system);
}

void vScene::AddLightSystem(vLightSystem* system) {
  if (system) m_lightSystems.Emplace(system);
}

void vScene::RemoveLightSystem(vLightSystem* system) {
  if (system) RemoveFirst(m_lightSystems, system);
}

// Each system gets the context that the one before it returned, so callers must go on with the
// returned one.
vRecyclePoolRef<vPushContext> vScene::PreCull(vRecyclePoolRef<vPushContext> context) {
  for (const CullingList& list : m_cullingLists)
    for (const auto& system : list) context = system->PreCull(context);
  return context;
}

void vScene::Cull(vPushContext& context) {
  // A system of these two lists can abort the push, which skips the systems after it, the last
  // list and the lights. Past the check below, the flag is not read again.
  for (Schedule schedule : {kFirst, kMiddle})
    for (const auto& system : m_cullingLists[schedule])
      if (!context.aborted) system->Cull(context);
  if (context.aborted) return;
  for (const auto& system : m_cullingLists[kLast]) system->Cull(context);
  for (const auto& system : m_lightSystems) system->Cull(context);
}

void vScene::CullLights(vLightCullingPass* pass) const {
  for (const auto& system : m_lightSystems) system->Cull(pass);
}

void vScene::Prepare(vPushContext& context) {
  VRENDER_PROFILE_SCOPE("vScene::Prepare");
  for (const CullingList& list : m_cullingLists)
    for (const auto& system : list) system->Prepare(context);
}
