/*
 * Moves picking maps from pending to latest under one mutex. GetReadbackData reserves a map and
 * hands out its memory, OnReadbackComplete makes it the view's current one, and Pick reads only
 * current maps.
 */
#include "graphics/vGPUIDManager.h"

#include <algorithm>

void* vGPUIDManager::GetReadbackData(const void* view, uint32_t width, uint32_t height, float scale, uint32_t& ticket) {
  const std::lock_guard lock(m_mutex);
  const auto pending = std::ranges::count_if(m_pending, [&](const auto& entry) { return entry.second.view == view; });
  if (width == 0 || height == 0 || pending >= kMaxPendingMaps) return nullptr;

  ticket = ++m_lastTicket;
  Map& map = m_pending[ticket];
  map = {.view = view, .width = width, .height = height, .scale = scale > 0 ? scale : 1};
  map.identifiers.resize(size_t{width} * height);
  // Stays valid while other maps come and go, since std::map does not move its nodes.
  return map.identifiers.data();
}

void vGPUIDManager::OnReadbackComplete(const void* view, uint32_t ticket) {
  const std::lock_guard lock(m_mutex);
  const auto found = m_pending.find(ticket);
  if (found == m_pending.end() || found->second.view != view) return;
  // The last map to arrive wins, whatever its ticket.
  if (found->second.wanted) m_latest[view] = std::move(found->second);
  m_pending.erase(found);
}

std::optional<uint32_t> vGPUIDManager::Pick(const void* view, uint32_t x, uint32_t y) const {
  const std::lock_guard lock(m_mutex);
  const auto found = m_latest.find(view);
  if (found == m_latest.end()) return std::nullopt;

  const Map& map = found->second;
  // Samples at the pixel's centre: with scale 0.5, x = 3 gives 1.75, so texel 1.
  const double column = (x + 0.5) * map.scale;
  const double row = (y + 0.5) * map.scale;
  if (column >= map.width || row >= map.height) return std::nullopt;
  return map.identifiers[static_cast<size_t>(row) * map.width + static_cast<size_t>(column)];
}

void vGPUIDManager::ForgetView(const void* view) {
  const std::lock_guard lock(m_mutex);
  m_latest.erase(view);
  for (auto& [ticket, map] : m_pending) {
    // Only marked, because the read-back may still write to this memory. Until it arrives, the
    // entry counts towards kMaxPendingMaps.
    if (map.view == view) map.wanted = false;
  }
}
