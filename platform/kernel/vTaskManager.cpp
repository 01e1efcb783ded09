#include "kernel/vTaskManager.h"

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <array>

#include "kernel/vImmortal.h"

namespace ZUN {
namespace {

tbb::task_arena& GetTBBThreadPool() {
  static vImmortal<tbb::task_arena> s_arena;
  return *s_arena;
}

}  // namespace

void vThreadPoolManager::ParallelFor(uint32_t count, const std::function<void(uint32_t)>& job) {
  GetTBBThreadPool().execute([&] { tbb::parallel_for(uint32_t{0}, count, job); });
}

struct vTaskManager::Groups {
  tbb::task_group& operator[](Task task) { return groups[static_cast<size_t>(task)]; }

  std::array<tbb::task_group, static_cast<size_t>(Task::Count)> groups;
};

vTaskManager::vTaskManager() : m_groups(std::make_unique<Groups>()) {}

vTaskManager::~vTaskManager() = default;

vTaskManager* vTaskManager::GetInstance() {
  static vImmortal<vTaskManager> s_instance;
  return &*s_instance;
}

void vTaskManager::RunTask(Task task, std::function<void()> work) {
  GetTBBThreadPool().execute([&] { (*m_groups)[task].run(std::move(work)); });
}

void vTaskManager::WaitTask(Task task) {
  GetTBBThreadPool().execute([&] { (*m_groups)[task].wait(); });
}

}  // namespace ZUN
