/*
 * Keeps a table of feature flags and describes a single GPU. The constructor switches on four
 * features, and SetFeatureSupported can change a flag later. The usage queries lock the backend
 * while they read from it, fail when there is none, and accept only GPU index 0.
 */
#include "graphics/vCapabilitiesManager.h"

#include "graphics/vulkan/Backend.h"

vCapabilitiesManager::vCapabilitiesManager(GPU gpu) : m_gpu(std::move(gpu)) {
  using enum Feature;
  for (const Feature feature : {NonPowerOfTwoTextures, TextureViews, ExplicitBindings, RayTracingEXT}) {
    SetFeatureSupported(feature, true);
  }
}

bool vCapabilitiesManager::IsFeatureSupported(Feature feature) const {
  const auto index = static_cast<size_t>(feature);
  // A value beyond the table counts as unsupported.
  return index < m_features.size() && m_features[index];
}

void vCapabilitiesManager::SetFeatureSupported(Feature feature, bool supported) {
  const auto index = static_cast<size_t>(feature);
  if (index < m_features.size()) m_features[index] = supported;
}

void vCapabilitiesManager::GetAvailableGPU(const GPU*& gpus, uint32_t& count) const {
  // Points into this object, so the result must not outlive it.
  gpus = &m_gpu;
  count = 1;
}

vStatus vCapabilitiesManager::GetGPUUsage(uint32_t gpu, uint32_t& load) const {
  const gfx::LockedBackend backend;
  if (!backend || gpu != 0) return kStatusFail;
  load = backend->timers.GetLoad();
  return kStatusOk;
}

vStatus vCapabilitiesManager::GetMemoryUsage(uint32_t gpu, uint32_t& used) const {
  const gfx::LockedBackend backend;
  if (!backend || gpu != 0) return kStatusFail;
  used = static_cast<uint32_t>(backend->memory.GetBytesAllocated() / gfx::kMiB);
  return kStatusOk;
}
