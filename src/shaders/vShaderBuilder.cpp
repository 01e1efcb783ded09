/*
 * Owns the single builder and implements the parts of its interface that do not depend on how
 * shaders are built. SetShaderAccessConfig has to come before CreateInstance, as the builder's
 * constructor may already create the provider that takes the configuration. DestroyInstance clears
 * that configuration, so it must be set again before the next builder is created.
 */
#include "shaders/vShaderBuilder.h"

#include <memory>

#include "BackendQueries.h"
#include "graphics/vRenderEngineConfig.h"
#include "kernel/vImmortal.h"
#include "shaders/vShaderBuilderImpl.h"

namespace {

// A builder that the host never destroyed must not run its destructor at exit, when the back-end may be gone.
ZUN::vImmortal<std::unique_ptr<vShaderBuilder>> s_instance;

}  // namespace

bool vShaderBuilder::CreateInstance() {
  // A second call keeps the existing builder and still reports success.
  if (!*s_instance) *s_instance = std::make_unique<vShaderBuilderImpl>();
  return true;
}

bool vShaderBuilder::DestroyInstance() {
  vShaderBuilderImpl::s_accessConfig = {};
  const bool existed = *s_instance != nullptr;
  s_instance->reset();
  return existed;
}

vShaderBuilder* vShaderBuilder::Instance() { return s_instance->get(); }

void vShaderBuilder::SetShaderAccessConfig(const char* extension, const char** subPaths, unsigned int count) {
  // A null list with a count changes nothing; a null list with count 0 is a valid empty list.
  if (!subPaths && count != 0) return;
  vShaderAccessConfig access{.extension = extension ? extension : ""};
  for (const char* subPath : std::span(subPaths, count)) access.subPaths.emplace_back(subPath ? subPath : "");
  vShaderBuilderImpl::s_accessConfig = std::move(access);
}

bool vShaderBuilder::IsIntrospectionEnabled() {
  const vRenderEngineConfig* config = vRenderEngineConfigManager::GetInstance();
  return !config || !config->IsShaderIntrospectionDisabled();
}

bool vShaderBuilder::IsBindlessSupported() {
  using enum vCapabilitiesManager::Feature;
  return IsFeatureSupported(BindlessTextures) || IsFeatureSupported(BindlessSamplers);
}

int vShaderBuilder::AddRefreshShaderCacheEventCallback(std::function<void()> callback) {
  // An id is an index into the listeners, so slots are reused and not erased: after ids 0, 1 and
  // 2, removing 1 makes the next listener 1 again.
  if (m_freeListenerIds.empty()) {
    m_refreshListeners.push_back(std::move(callback));
    return static_cast<int>(m_refreshListeners.size()) - 1;
  }
  const int id = m_freeListenerIds.back();
  m_freeListenerIds.pop_back();
  m_refreshListeners[id] = std::move(callback);
  return id;
}

vStatus vShaderBuilder::RemoveRefreshShaderCacheEventCallback(int id) {
  // Refusing an emptied slot keeps its id from entering the free list twice, which would give two
  // listeners the same id.
  if (id < 0 || id >= std::ssize(m_refreshListeners) || !m_refreshListeners[id]) return kStatusFail;
  m_refreshListeners[id] = nullptr;
  m_freeListenerIds.push_back(id);
  return kStatusOk;
}

void vShaderBuilder::_FireRefreshShaderCacheEvent() {
  // By index, and through a copy: a listener may add or remove listeners, itself included.
  for (size_t id = 0, count = m_refreshListeners.size(); id < count; ++id) {
    // The count is taken before the first call: a listener appended meanwhile waits for the next
    // event, but one put into a freed slot further on is still called in this one.
    if (const std::function<void()> listener = m_refreshListeners[id]) listener();
  }
}
