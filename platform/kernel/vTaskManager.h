#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "kernel/vExport.h"

namespace ZUN {

/// The threads that the engine shares with its host: one oneTBB arena, made on first use. Any thread.
class VRENDER_API vThreadPoolManager {
 public:
  /// Runs `job(0)` to `job(count - 1)` side by side in the arena, and returns when all are done.
  static void ParallelFor(uint32_t count, const std::function<void(uint32_t)>& job);
  /// Folds `count` items into item 0. `merge(into, from)` runs side by side with the merges of other items.
  static void ParallelReduce(uint32_t count, const std::function<void(uint32_t, uint32_t)>& merge);
};

/// Runs work in the background, in the shared arena, grouped by what it is for. Any thread.
class VRENDER_API vTaskManager {
 public:
  enum class Task : uint32_t { OcclusionUpload = 3, Count };

  /// Never null.
  static vTaskManager* GetInstance();

  void RunTask(Task task, std::function<void()> work);
  /// Returns when all the work of that kind that was started before the call is done.
  void WaitTask(Task task);

  vTaskManager();
  ~vTaskManager();

 private:
  struct Groups;
  std::unique_ptr<Groups> m_groups;
};

}  // namespace ZUN
