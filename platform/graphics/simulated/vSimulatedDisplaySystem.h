#pragma once

#include <utility>
#include <variant>
#include <vector>

#include "graphics/vTechViz.h"

/// A display system without screens, which keeps a log of what it is told. Frame thread, or between frames.
class VRENDER_API vSimulatedDisplaySystem final : public vTechViz {
 public:
  struct Camera {
    ZUN::vMatrix44f view;
    ZUN::vMatrix44f projection;

    bool operator==(const Camera&) const = default;
  };
  /// A marker's code, or a camera.
  using Event = std::variant<uint32_t, Camera>;

  void Initialize() override { m_isInitialized = true; }
  void OnInfo(uint32_t code) override { m_log.emplace_back(code); }
  void OnCamera(const ZUN::vMatrix44f& view, const ZUN::vMatrix44f& projection) override {
    m_log.emplace_back(Camera{view, projection});
  }

  bool IsInitialized() const { return m_isInitialized; }
  /// What has arrived since the last call. The log grows until it is taken.
  std::vector<Event> TakeLog() { return std::exchange(m_log, {}); }

 private:
  bool m_isInitialized = false;
  std::vector<Event> m_log;
};
