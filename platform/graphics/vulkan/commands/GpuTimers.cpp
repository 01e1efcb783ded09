/*
 * Measures GPU time with pairs of timestamp queries, one pool for each commit. Timers are added
 * while a frame is being recorded; BeginCommit then adds the commit's own as the last and creates
 * a pool of matching size, so no timer may be added between it and EndCommit. EndCommit passes the
 * pool and names to a completion, which reads the stamps, feeds the profiler and updates the load.
 */
#include "graphics/vulkan/commands/GpuTimers.h"

#include <algorithm>
#include <memory>

#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/commands/CommandContext.h"
#include "kernel/vProfilerManager.h"

namespace gfx {
namespace {

// Timer t owns queries 2t for its start and 2t + 1 for its stop, so timer 3 uses 6 and 7.
constexpr uint32_t kQueriesPerTimer = 2;
constexpr std::chrono::milliseconds kLoadPeriod(250);

// Has to match what the query flags in Report ask for: a 64-bit value followed by a 64-bit
// availability word.
struct Timestamp {
  uint64_t ticks;
  uint64_t isAvailable;
};

}  // namespace

uint32_t GpuTimers::Add(ZUN::Profiler::vName name) {
  m_names.push_back(name);
  return static_cast<uint32_t>(m_names.size() - 1);
}

void GpuTimers::BeginCommit(CommandContext& context) {
  const Device& device = context.GetBackend().device;
  // Added ahead of the check for timestamp support, so that EndCommit finds at least one timer and
  // its last index does not wrap below zero.
  const uint32_t commitTimer = Add({});
  if (!device.GetLimits().timestampComputeAndGraphics) return;

  const auto queryCount = static_cast<uint32_t>(m_names.size() * kQueriesPerTimer);
  m_pool = Checked(device->createQueryPoolUnique({{}, vk::QueryType::eTimestamp, queryCount}), "create timers");
  // Vulkan requires a query to be reset before it is written, and the reset to be outside a render
  // pass.
  if (m_pool) context.GetCommands().resetQueryPool(*m_pool, 0, queryCount);
  Write(context, commitTimer, Edge::Start);
}

void GpuTimers::Write(CommandContext& context, uint32_t timer, Edge edge) {
  if (!m_pool) return;
  context.EndRendering();  // under multiview, a timestamp would take a query for each view
  context.GetCommands().writeTimestamp2(vk::PipelineStageFlagBits2::eAllCommands, *m_pool,
                                        timer * kQueriesPerTimer + static_cast<uint32_t>(edge));
}

void GpuTimers::EndCommit(CommandContext& context) {
  Write(context, static_cast<uint32_t>(m_names.size() - 1), Edge::Stop);
  // Emptying the list makes the next frame's timers count from 0 again, even when there was no
  // pool.
  auto names = std::exchange(m_names, {});
  if (!m_pool) return;
  // The pool can only be moved, but completions are std::function objects, whose closures must be
  // copyable; hence the shared pointer. It also keeps the pool alive until the GPU is done with
  // it.
  context.GetBackend().WhenFinished(
      [this, pool = std::make_shared<vk::UniqueQueryPool>(std::move(m_pool)), names = std::move(names)] {
        const LockedBackend backend;
        Report(*backend, **pool, names);
      });
}

void GpuTimers::Report(const Backend& backend, vk::QueryPool pool, const std::vector<ZUN::Profiler::vName>& names) {
  // A timer that was never stopped stays unavailable.
  std::vector<Timestamp> stamps(names.size() * kQueriesPerTimer);
  const vk::Result result = backend.device->getQueryPoolResults(
      pool, 0, static_cast<uint32_t>(stamps.size()), stamps.size() * sizeof(Timestamp), stamps.data(),
      sizeof(Timestamp), vk::QueryResultFlagBits::e64 | vk::QueryResultFlagBits::eWithAvailability);
  // NotReady only means that some queries were never written. The others are still valid, and the
  // loop checks each pair's availability.
  if (result != vk::Result::eNotReady && !Check(result, "read the timers")) return;

  constexpr double kMillisecondsPerNanosecond = 1e-6;
  const double tick = backend.device.GetLimits().timestampPeriod * kMillisecondsPerNanosecond;
  ZUN::vProfilerManager* profiler = ZUN::vProfilerManager::GetInstance();
  for (size_t timer = 0; timer < names.size(); ++timer) {
    const Timestamp& start = stamps[timer * kQueriesPerTimer];
    const Timestamp& stop = stamps[timer * kQueriesPerTimer + 1];
    if (!start.isAvailable || !stop.isAvailable || stop.ticks < start.ticks) continue;
    // With a period of 1 ns per tick, 2,000,000 ticks make 2 ms.
    const double milliseconds = static_cast<double>(stop.ticks - start.ticks) * tick;
    if (timer + 1 == names.size()) AddBusyTime(milliseconds);
    if (profiler && names[timer]) profiler->AddTime(names[timer], milliseconds);
  }
}

void GpuTimers::AddBusyTime(double milliseconds) {
  m_busyMilliseconds += milliseconds;
  const Clock::time_point now = Clock::now();
  const std::chrono::duration<double, std::milli> elapsed = now - m_periodStart;
  if (elapsed < kLoadPeriod) return;
  // 100 ms of work in a period of 250 ms gives 40. Overlapping commits could add up to more than
  // the elapsed time, so the ratio is capped at 1.
  m_load = static_cast<uint32_t>(std::min(m_busyMilliseconds / elapsed.count(), 1.0) * 100);
  m_busyMilliseconds = 0;
  m_periodStart = now;
}

}  // namespace gfx
