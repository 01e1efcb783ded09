/*
 * Keeps the budget settings and usage of each type of GPU memory in one static instance. The
 * constructor reads the settings from environment variables. Later switches go through the enable
 * and disable methods, which also tell the callback, and Profile reports the usage.
 */
#include "core/vGPUMemoryParameters.h"

#include <cstdlib>

#include "host/ZEKEnvironment.h"
#include "kernel/vProfilerManager.h"

namespace {

constexpr uint64_t kBytesPerKiB = 1024;

bool IsSwitchedOn(const char* variable) {
  const char* value = ZEKGetEnv(variable);
  // Only the first character counts: "1" and "10" switch on, "true" does not.
  return value && value[0] == '1';
}

}  // namespace

// Being constant-initialized, this holds 80 before s_instance's constructor may replace it.
constinit uint64_t vGPUMemoryParameters::kBufferMemoryPercentThreshold = 80;
vGPUMemoryParameters vGPUMemoryParameters::s_instance;

vGPUMemoryParameters::vGPUMemoryParameters() {
  for (Account& account : m_accounts) account.isConstrained = IsSwitchedOn("KomGPUMemoryBudgetEnabled");
  if (const char* percent = ZEKGetEnv("KomGPUMemoryPercentThreshold"))
    kBufferMemoryPercentThreshold = std::strtol(percent, nullptr, 10);
  if (IsSwitchedOn("KomGPUMemoryEnableCPUCache")) EnableMemoryCache(MemoryType::Buffer);
}

void vGPUMemoryParameters::Profile() {
  ZUN::vProfilerManager* profiler = ZUN::vProfilerManager::GetInstance();
  if (!profiler) return;
  const auto usedKiB = [](MemoryType type) { return s_instance._Get(type).used / kBytesPerKiB; };
  profiler->RegisterStateValue(ZUN::vProfilerState::MemoryType1KiB, usedKiB(MemoryType::Texture));
  profiler->RegisterStateValue(ZUN::vProfilerState::MemoryType0KiB, usedKiB(MemoryType::Buffer));
}

void vGPUMemoryParameters::EnableMemoryBudgetConstraints(MemoryType type) {
  _Get(type).isConstrained = true;
  // The flag is already set when the callback runs, and the pointer tested is the one called.
  if (Callback* callback = m_callback) callback->OnConstraintsEnabled(type);
}

void vGPUMemoryParameters::DisableMemoryBudgetConstraints(MemoryType type) {
  _Get(type).isConstrained = false;
  if (Callback* callback = m_callback) callback->OnConstraintsDisabled(type);
}
