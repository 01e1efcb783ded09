/*
 * Keeps a list of lights in which each light also knows its own position, so that removing one
 * needs no search. Culling tests nothing: it files the lights into the pass's lists by type.
 */
#include "scene/vLightSystem.h"

#include "frame/vLightCullingPass.h"
#include "frame/vPushContext.h"
#include "scene/vLight.h"

vLightSystem* vLightSystem::CreateInstance() { return new (std::nothrow) vLightSystem; }

void vLightSystem::AddLight(vLight* light) {
  if (light && m_lights.Append(light)) light->ModifyLightSystemData(this, m_lights.Count() - 1);
}

void vLightSystem::RemoveLight(vLight* light) {
  if (!_IsLightHere(light)) return;
  const uint32_t offset = light->GetLightSystemOffset();
  // The last light moves into the gap, so it learns its new offset first: of A, B and C, removing
  // A puts C at 0.
  m_lights.Last()->SetLightSystemOffset(offset);
  m_lights.RemoveSwap(&m_lights[offset]);
  light->ModifyLightSystemData(nullptr, vLight::kNoOffset);
}

void vLightSystem::Clear() {
  for (vLight* light : m_lights) light->ModifyLightSystemData(nullptr, vLight::kNoOffset);
  m_lights.SetCapacity(0);
}

bool vLightSystem::_IsLightHere(const vLight* light) const {
  return light && light->GetLightSystem() == this && light->GetLightSystemOffset() < m_lights.Count() &&
         m_lights[light->GetLightSystemOffset()] == light;
}

void vLightSystem::Cull(vPushContext& context) const {
  for (const vRecyclePoolRef<vLightCullingPass>& pass : context.lightCullingPasses) Cull(pass.Get());
}

void vLightSystem::Cull(vLightCullingPass* pass) const {
  if (!pass) return;
  for (vLight* light : m_lights) pass->GetLights(light->GetLightType()).Append(light);
}
