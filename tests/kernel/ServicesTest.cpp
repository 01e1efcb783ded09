/*
 * Checks logging, profiling and background tasks through their global entry points. Each test
 * drives a service as its callers would and compares what it hands back: captured messages, the
 * timings of one frame, or the results of a finished task.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "kernel/vAssert.h"
#include "kernel/vProfilerManager.h"
#include "kernel/vTaskManager.h"
#include "support/LogCapture.h"

namespace {

TEST(Log, ReachesTheHostsSinkWhole) {
  test::LogCapture log;
  // Long enough to show a message cut off by a buffer of ordinary size.
  const std::string longText(5000, 'x');
  ZUN::LogQova(ZUN::kLogError, "%s %d", longText.c_str(), 42);
  const int* missing = nullptr;
  EXPECT_FALSE(VRENDER_CHECK_POINTER(missing));

  ASSERT_EQ(log.Messages().size(), 2);
  EXPECT_EQ(log.Messages()[0].text, longText + " 42");
  EXPECT_EQ(log.Messages()[0].channel, ZUN::vLogChannel::Qova);
  EXPECT_TRUE(log.Contains("missing"));
}

TEST(Profiler, TimesScopesOnlyWhileEnabledAndForOneFrame) {
  ZUN::Profiler::InitProfiler();
  ZUN::vProfilerManager& profiler = *ZUN::vProfilerManager::GetInstance();
  // Runs one whole frame. Timings are read only after the present and the flush, which close the
  // frame.
  const auto runFrame = [&](int scopes) {
    for (int i = 0; i < scopes; ++i) {
      VRENDER_PROFILE_SCOPE("Sleep");
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    profiler.NotifyPresent();
    ZUN::Profiler::FlushProfiler();
    return profiler.GetTiming(ZUN::Profiler::RegisterName("Sleep"));
  };

  EXPECT_EQ(runFrame(1).calls, 0);
  profiler.EnableProfiling(true);
  const ZUN::vProfilerManager::Timing timing = runFrame(3);
  EXPECT_EQ(timing.calls, 3);
  // Three scopes sleep at least 2 ms each, so 6 ms is a lower bound; no upper bound is tested, as
  // a sleep may last longer.
  EXPECT_GE(timing.milliseconds, 6);
  EXPECT_GE(profiler.GetLastFrameTime(), 6);
  EXPECT_EQ(runFrame(0).calls, 0);
  ZUN::Profiler::TerminateProfiler();
}

TEST(Tasks, AreDoneWhenWaitedFor) {
  std::vector<uint32_t> squares(100);
  ZUN::vTaskManager& tasks = *ZUN::vTaskManager::GetInstance();
  tasks.RunTask(ZUN::vTaskManager::Task::OcclusionUpload,
                [&] { ZUN::vThreadPoolManager::ParallelFor(100, [&](uint32_t i) { squares[i] = i * i; }); });
  // The task writes to squares by reference, so it must be finished before the sum is taken or the
  // vector goes away.
  tasks.WaitTask(ZUN::vTaskManager::Task::OcclusionUpload);
  EXPECT_EQ(std::accumulate(squares.begin(), squares.end(), 0u), 99 * 100 * 199 / 6);
}

}  // namespace
