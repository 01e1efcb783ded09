/*
 * Holds the profiler's single instance and, behind one mutex, the figures it collects. Scope times
 * add up in m_running, indexed by name value, until FlushProfiler copies them to m_flushed, where
 * GetTiming reads them. State values lie in one flat array and stay until overwritten.
 */
#include "kernel/vProfilerManager.h"

#include <algorithm>
#include <memory>

namespace ZUN {
namespace {

constinit std::unique_ptr<vProfilerManager> s_instance;

}  // namespace

void Profiler::InitProfiler() {
  if (!s_instance) s_instance = std::make_unique<vProfilerManager>();
}

void Profiler::TerminateProfiler() { s_instance.reset(); }

void Profiler::FlushProfiler() {
  if (!s_instance) return;
  const std::lock_guard lock(s_instance->m_mutex);
  s_instance->m_flushed = s_instance->m_running;
  // Zeroed in place, so the entries stay allocated and a name that is not timed in the next frame
  // reads as zero.
  std::ranges::fill(s_instance->m_running, vProfilerManager::Timing{});
}

vProfilerManager* vProfilerManager::GetInstance() { return s_instance.get(); }

void vProfilerManager::RegisterStateValue(vProfilerState state, uint64_t value, uint32_t gpu) {
  // States with a value for each GPU take consecutive slots: GPUUsage is 59, so GPU 2 has slot 61.
  // `gpu` must stay below 8 there, as 67 is the first slot of GPUMemory.
  const size_t index = static_cast<size_t>(state) + gpu;
  const std::lock_guard lock(m_mutex);
  if (index < m_states.size()) m_states[index] = value;
}

uint64_t vProfilerManager::GetStateValue(vProfilerState state, uint32_t gpu) const {
  const size_t index = static_cast<size_t>(state) + gpu;
  const std::lock_guard lock(m_mutex);
  return index < m_states.size() ? m_states[index] : 0;
}

void vProfilerManager::AddTime(Profiler::vName name, double milliseconds) {
  const std::lock_guard lock(m_mutex);
  if (name.value >= m_running.size()) m_running.resize(size_t{name.value} + 1);
  m_running[name.value].milliseconds += milliseconds;
  ++m_running[name.value].calls;
}

vProfilerManager::Timing vProfilerManager::GetTiming(Profiler::vName name) const {
  const std::lock_guard lock(m_mutex);
  return name.value < m_flushed.size() ? m_flushed[name.value] : Timing{};
}

void vProfilerManager::BeginFrame() {
  const std::lock_guard lock(m_mutex);
  m_frameStart = GetTime();
}

void vProfilerManager::NotifyPresent() {
  const std::lock_guard lock(m_mutex);
  const double now = GetTime();
  // The initial -1 marks that nothing has been presented yet, so the first present leaves the
  // frame time at 0.
  if (m_lastPresent >= 0) m_lastFrameTime = static_cast<float>(now - m_lastPresent);
  m_cullingRenderTime = static_cast<float>(now - m_frameStart);
  m_lastPresent = now;
}

float vProfilerManager::GetLastFrameTime() const {
  const std::lock_guard lock(m_mutex);
  return m_lastFrameTime;
}

float vProfilerManager::GetCullingRenderTime() const {
  const std::lock_guard lock(m_mutex);
  return m_cullingRenderTime;
}

}  // namespace ZUN
