#include "kernel/vTaskManager.h"

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <array>

#include "kernel/vImmortal.h"

#ifdef VRENDER_ANNOTATE_THREADS
#include <sanitizer/tsan_interface.h>
#endif

namespace ZUN {
namespace {

/// Tells the thread sanitizer of an order that oneTBB guarantees: what came before `Give` is done after `Take`.
/// The sanitizer cannot see into the library, so the build leaves the library's templates in this file out as well.
struct HandOver {
#ifdef VRENDER_ANNOTATE_THREADS
  void Give() { __tsan_release(this); }
  void Take() { __tsan_acquire(this); }
#else
  void Give() {}
  void Take() {}
#endif
};

tbb::task_arena& GetTBBThreadPool() {
  static vImmortal<tbb::task_arena> s_arena;
  return *s_arena;
}

}  // namespace

void vThreadPoolManager::ParallelFor(uint32_t count, const std::function<void(uint32_t)>& job) {
  HandOver start, end;
  start.Give();
  GetTBBThreadPool().execute([&] {
    tbb::parallel_for(uint32_t{0}, count, [&](uint32_t index) {
      start.Take();
      job(index);
      end.Give();
    });
  });
  end.Take();
}

void vThreadPoolManager::ParallelReduce(uint32_t count, const std::function<void(uint32_t, uint32_t)>& merge) {
  for (uint32_t distance = 1; distance < count; distance *= 2) {
    const uint32_t step = 2 * distance;
    ParallelFor((count + distance - 1) / step, [&](uint32_t pair) { merge(pair * step, pair * step + distance); });
  }
}

struct vTaskManager::Groups {
  struct Group {
    tbb::task_group tasks;
    HandOver start, end;
  };

  Group& operator[](Task task) { return groups[static_cast<size_t>(task)]; }

  std::array<Group, static_cast<size_t>(Task::Count)> groups;
};

vTaskManager::vTaskManager() : m_groups(std::make_unique<Groups>()) {}

vTaskManager::~vTaskManager() = default;

vTaskManager* vTaskManager::GetInstance() {
  static vImmortal<vTaskManager> s_instance;
  return &*s_instance;
}

void vTaskManager::RunTask(Task task, std::function<void()> work) {
  Groups::Group& group = (*m_groups)[task];
  // The task holds a plain pointer, so that nothing of the work is touched between the two ends of the hand-over.
  auto* pending = new std::function<void()>(std::move(work));
  group.start.Give();
  GetTBBThreadPool().execute([&] {
    group.tasks.run([&group, pending] {
      group.start.Take();
      (*std::unique_ptr<std::function<void()>>(pending))();
      group.end.Give();
    });
  });
}

void vTaskManager::WaitTask(Task task) {
  Groups::Group& group = (*m_groups)[task];
  GetTBBThreadPool().execute([&] { group.tasks.wait(); });
  group.end.Take();
}

}  // namespace ZUN
