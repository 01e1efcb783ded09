#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

namespace test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSlowerBuild = 3;  // the sanitizers' code runs several times slower, the compiler's process too
#else
constexpr int kSlowerBuild = 1;
#endif

/// What a hostile client file may cost the host at the most: the time it waits and the memory it grows by.
constexpr auto kMaxHostTime = std::chrono::seconds(10) * kSlowerBuild;
constexpr int64_t kMaxHostGrowth = int64_t{512} << 20;

/// The process's peak of resident memory since the last `Reset`, in bytes.
class PeakMemory {
 public:
  static void Reset() { std::ofstream("/proc/self/clear_refs") << "5"; }

  static int64_t Read() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("VmHWM:")) return std::stoll(line.substr(line.find_first_of("0123456789"))) << 10;
    }
    return 0;
  }
};

/// Runs `use`, and checks that it cost the host less than kMaxHostTime and kMaxHostGrowth.
inline void ExpectBoundedCost(const std::function<void()>& use) {
  PeakMemory::Reset();
  const int64_t before = PeakMemory::Read();
  const auto start = std::chrono::steady_clock::now();
  use();
  EXPECT_LT(std::chrono::steady_clock::now() - start, kMaxHostTime);
  EXPECT_LT(PeakMemory::Read() - before, kMaxHostGrowth);
}

}  // namespace test
