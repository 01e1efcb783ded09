#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <thread>
#include <vector>

#include "kernel/vAssert.h"
#include "kernel/vPageMapper.h"
#include "kernel/vPageMapping.h"
#include "kernel/vProfilerManager.h"
#include "kernel/vTaskManager.h"
#include "support/LogCapture.h"

namespace {

TEST(Log, ReachesTheHostsSinkWhole) {
  test::LogCapture log;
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
  tasks.WaitTask(ZUN::vTaskManager::Task::OcclusionUpload);
  EXPECT_EQ(std::accumulate(squares.begin(), squares.end(), 0u), 99 * 100 * 199 / 6);
}

TEST(PageMapper, MapsEveryPageOfTheRangesItIsGivenAndKeepsTheirContents) {
  const auto pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t pageCount = 2 * ZUN::kFewestBytesToMap / pageSize;
  const size_t size = pageCount * pageSize;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* bytes = static_cast<unsigned char*>(memory);
  const auto countMapped = [&] {
    std::vector<unsigned char> resident(pageCount);
    EXPECT_EQ(mincore(memory, size, resident.data()), 0);
    return std::count_if(resident.begin(), resident.end(), [](unsigned char page) { return page & 1; });
  };
  bytes[3 * pageSize + 1] = 42;
  if (madvise(memory, pageSize, MADV_POPULATE_WRITE) != 0 && errno == EINVAL) {
    munmap(memory, size);
    GTEST_SKIP() << "the system maps no pages on request";
  }
  const size_t mappedBefore = countMapped();
  {
    ZUN::vPageMapper mapper;
    mapper.Map(bytes, size / 2);
    mapper.Map(bytes + size / 2, size / 2);
    mapper.Wait();
    EXPECT_EQ(countMapped(), pageCount);
  }
  EXPECT_EQ(mappedBefore, 2);
  EXPECT_EQ(bytes[3 * pageSize + 1], 42);
  EXPECT_EQ(std::count(bytes, bytes + size, 0), size - 1);
  munmap(memory, size);
}

TEST(PageMapper, ReleasedSharedPagesReadAsZeroAndTheirNeighboursKeepTheirContents) {
  const auto pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t size = 4 * pageSize;
  const int file = memfd_create("pages", 0);
  ASSERT_GE(file, 0);
  ASSERT_EQ(ftruncate(file, static_cast<off_t>(size)), 0);
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* bytes = static_cast<unsigned char*>(memory);
  std::fill(bytes, bytes + size, 7);
  // Of the range, only the two whole pages go.
  ZUN::ReleaseSharedPages(bytes + pageSize / 2, 2 * pageSize + pageSize / 2);
  EXPECT_EQ(std::count(bytes, bytes + pageSize, 7), pageSize);
  EXPECT_EQ(std::count(bytes + pageSize, bytes + 3 * pageSize, 0), 2 * pageSize);
  EXPECT_EQ(std::count(bytes + 3 * pageSize, bytes + size, 7), pageSize);
  munmap(memory, size);
  close(file);
}

}  // namespace
