/*
 * Keeps device event callbacks in a map ordered by id, and calls them with the current device when
 * an event is raised.
 */
#include "graphics/vRasterizerManager.h"

#include <atomic>
#include <utility>

#include "graphics/vDeviceManager.h"

uint32_t vRasterizerManager::s_SLIVR = 0;
bool vRasterizerManager::s_UBOEmulation = false;

uint32_t vRasterizerManager::IsReady() const { return GetInstance() == this; }

vRasterizerManager::CallbackId vRasterizerManager::RegisterCallback(EventCallback callback) {
  static std::atomic<CallbackId> s_lastId = 0;
  const CallbackId id = ++s_lastId;
  if (callback) m_callbacks.emplace(id, std::move(callback));
  return id;
}

void vRasterizerManager::UnregisterCallback(CallbackId id) { m_callbacks.erase(id); }

void vRasterizerManager::RaiseEvent(DeviceEvent event) {
  // A callback may register and remove callbacks, itself included.
  for (const auto& [id, callback] : std::map(m_callbacks)) {
    // The loop walks a copy, so a callback removed by an earlier one is skipped here, and one
    // added meanwhile waits for the next event.
    if (m_callbacks.contains(id)) callback(vDeviceManager().GetDevice(), event);
  }
}
