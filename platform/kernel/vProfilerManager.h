#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "kernel/vProfiler.h"

namespace ZUN {

/// The figures that the engine reports for each frame.
enum class vProfilerState : uint32_t {
  // The statistics of a frame, summed over its requests. The engine advances the changes and the material count; the
  // host counters are for the host's culling systems.
  HostCounter1 = 28,
  HostCounter2 = 29,
  MaterialChanges = 30,
  Materials = 31,
  ShaderChanges = 32,
  HostCounter0 = 33,
  HostCounter3 = 34,
  HostCounter4 = 35,
  FrameId = 36,
  MemoryType1KiB = 44,
  MemoryType0KiB = 45,
  GPUUsage = 59,   ///< one for each GPU
  GPUMemory = 67,  ///< one for each GPU
  Count = 75,
};

/// Collects what the profiler's scopes time and the engine reports. Exists between InitProfiler and
/// TerminateProfiler. Any thread.
class VRENDER_API vProfilerManager {
 public:
  /// What the profiling overlay shows.
  enum DisplayFlag : uint32_t { kDisplayGPUUsage = 2, kDisplayFrameRate = 8, kDisplayCullingRenderTime = 16 };

  struct Timing {
    double milliseconds = 0;
    uint32_t calls = 0;
  };

  /// Null while there is no profiler.
  static vProfilerManager* GetInstance();

  /// Scopes are timed only while this is on. It starts off.
  void EnableProfiling(bool enable) { m_isProfiling = enable; }
  bool IsProfilingEnabled() const { return m_isProfiling; }
  void EnableGPUStatistics(bool enable) { m_hasGPUStatistics = enable; }
  bool IsGPUStatisticsEnabled() const { return m_hasGPUStatistics; }
  void SetDisplayFlags(uint32_t flags) { m_displayFlags = flags; }
  uint32_t GetDisplayFlags() const { return m_displayFlags; }

  /// `gpu` is for the states that exist once for each GPU.
  void RegisterStateValue(vProfilerState state, uint64_t value, uint32_t gpu = 0);
  uint64_t GetStateValue(vProfilerState state, uint32_t gpu = 0) const;

  /// Adds to this frame's total of a name. Scopes do so themselves; the back-end adds its GPU timers.
  void AddTime(Profiler::vName name, double milliseconds);
  /// The total of a name in the last flushed frame.
  Timing GetTiming(Profiler::vName name) const;

  /// The frame loop calls these before it culls and after it has presented.
  void BeginFrame();
  void NotifyPresent();
  /// Milliseconds between the last two presents; 0 until there have been two.
  float GetLastFrameTime() const;
  /// Milliseconds that the last presented frame took from its culling to its present.
  float GetCullingRenderTime() const;

 private:
  friend void Profiler::FlushProfiler();

  std::atomic<bool> m_isProfiling = false;
  std::atomic<bool> m_hasGPUStatistics = false;
  std::atomic<uint32_t> m_displayFlags = kDisplayGPUUsage | kDisplayFrameRate | kDisplayCullingRenderTime;

  mutable std::mutex m_mutex;
  std::array<uint64_t, static_cast<size_t>(vProfilerState::Count)> m_states = {};
  std::vector<Timing> m_running;  // by name
  std::vector<Timing> m_flushed;
  double m_frameStart = 0;
  double m_lastPresent = -1;
  float m_lastFrameTime = 0;
  float m_cullingRenderTime = 0;
};

}  // namespace ZUN
