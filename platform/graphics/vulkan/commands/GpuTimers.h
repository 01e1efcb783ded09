#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "graphics/vulkan/Vulkan.h"
#include "kernel/vProfiler.h"

namespace gfx {

class Backend;
class CommandContext;

/// Times stretches of a commit for the profiler, and whole commits for the GPU's load.
class GpuTimers {
 public:
  enum class Edge : uint32_t { Start, Stop };

  /// A timer of the current frame.
  uint32_t Add(ZUN::Profiler::vName name);
  /// Whole percent.
  uint32_t GetLoad() const { return m_load; }

  void BeginCommit(CommandContext& context);
  void Write(CommandContext& context, uint32_t timer, Edge edge);
  /// The times are reported once the frame has finished.
  void EndCommit(CommandContext& context);

 private:
  using Clock = std::chrono::steady_clock;

  void Report(const Backend& backend, vk::QueryPool pool, const std::vector<ZUN::Profiler::vName>& names);
  void AddBusyTime(double milliseconds);

  std::vector<ZUN::Profiler::vName> m_names;  // by timer; during a commit, the last is the commit's own
  vk::UniqueQueryPool m_pool;
  Clock::time_point m_periodStart = Clock::now();
  double m_busyMilliseconds = 0;  // since then
  uint32_t m_load = 0;
};

}  // namespace gfx
