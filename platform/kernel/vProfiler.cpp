/*
 * Times scopes against a shared zero and keeps the table that turns scope names into numbers. A
 * vProfiler2 takes its start time when built and reports the difference to the vProfilerManager
 * when destroyed, if there still is one. Without an enabled manager at construction its name stays
 * null, and the destructor does nothing.
 */
#include "kernel/vProfiler.h"

#include <chrono>

#include "kernel/vHash.h"
#include "kernel/vImmortal.h"
#include "kernel/vProfilerManager.h"

namespace ZUN {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<Clock::time_point> s_timeZero = Clock::now();

/// Name n is entry n - 1. The characters stay where they are when the table grows.
struct NameTable {
  std::mutex mutex;
  vHash<vString, uint32_t> names;
};

NameTable& GetNameTable() {
  static vImmortal<NameTable> s_table;
  return *s_table;
}

}  // namespace

void InitTimer() { s_timeZero = Clock::now(); }

double GetTime() { return std::chrono::duration<double, std::milli>(Clock::now() - s_timeZero.load()).count(); }

namespace Profiler {

vName RegisterName(std::string_view text) {
  NameTable& table = GetNameTable();
  const std::lock_guard lock(table.mutex);
  // With two texts in the table, a new one gets 3 and is found again at entry 2. A failed
  // insertion gives the null name.
  const auto* entry = table.names.Insert(text, table.names.Count() + 1).entry;
  return entry ? vName(entry->value) : vName();
}

std::string_view GetNameText(vName name) {
  NameTable& table = GetNameTable();
  const std::lock_guard lock(table.mutex);
  return name && name.value <= table.names.Count() ? table.names.begin()[name.value - 1].key.View() : "";
}

vProfiler2::vProfiler2(vName name) {
  const vProfilerManager* manager = vProfilerManager::GetInstance();
  if (!manager || !manager->IsProfilingEnabled()) return;
  m_name = name;
  m_start = GetTime();
}

vProfiler2::~vProfiler2() {
  if (!IsActive()) return;
  if (vProfilerManager* manager = vProfilerManager::GetInstance()) manager->AddTime(m_name, GetTime() - m_start);
}

}  // namespace Profiler
}  // namespace ZUN
