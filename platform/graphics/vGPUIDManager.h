#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "kernel/vExport.h"

/// Keeps the latest picking map of each view: one 32-bit identifier a texel. Any thread.
class VRENDER_API vGPUIDManager {
 public:
  /// Read-backs that one view may have under way.
  static constexpr uint32_t kMaxPendingMaps = 4;

  /// Null while no back-end runs.
  static vGPUIDManager* GetInstance();

  /// Memory for a map that is `scale` times the size of the back buffer (0 means 1), and the ticket with which to
  /// report its arrival. Null for an empty map, and while too many are under way.
  void* GetReadbackData(const void* view, uint32_t width, uint32_t height, float scale, uint32_t& ticket);
  void OnReadbackComplete(const void* view, uint32_t ticket);

  /// The identifier under a pixel of the back buffer; nothing outside it, or before the first map has arrived.
  std::optional<uint32_t> Pick(const void* view, uint32_t x, uint32_t y) const;
  /// Drops the view's map, and those under way as they arrive.
  void ForgetView(const void* view);

 private:
  struct Map {
    const void* view = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    float scale = 1;
    bool wanted = true;
    std::vector<uint32_t> identifiers;
  };

  mutable std::mutex m_mutex;
  std::map<uint32_t, Map> m_pending;  // by ticket
  std::map<const void*, Map> m_latest;
  uint32_t m_lastTicket = 0;
};
