#pragma once

// How the benchmarks time their frames. It depends on nothing but the standard library, so that the bare Vulkan loops
// use it too.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace bench {

inline constexpr int kWarmUpFrames = 5, kTimedFrames = 21;

/// Milliseconds since the first call, which a program makes at the top of `main`.
inline double SinceStartMilliseconds() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// Sums the time of each call when asked to, for the cost of making one of many parts; else the clock is not read,
/// since reading it twice for each part would add to the set-up that a run reports.
class PartClock {
 public:
  explicit PartClock(bool isTiming) : m_isTiming(isTiming) {}

  template <class Make>
  decltype(auto) Time(Make make) {
    if (!m_isTiming) return make();
    const auto start = std::chrono::steady_clock::now();
    decltype(auto) made = make();
    m_total += std::chrono::steady_clock::now() - start;
    return made;
  }

  /// In microseconds; 0 when not timing.
  double MeanMicroseconds(size_t count) const { return count == 0 ? 0 : m_total.count() / static_cast<double>(count); }

 private:
  bool m_isTiming;
  std::chrono::duration<double, std::micro> m_total{};
};

/// The median time of `drawFrame(frame)`, which moves every part, draws, and waits for the finished picture. Also
/// prints the time of building the scene (from the first `SinceStartMilliseconds`) and that of the first frame, which
/// includes whatever the engine defers to it.
template <class DrawFrame>
double MedianMilliseconds(DrawFrame drawFrame) {
  std::vector<double> times;
  const double setup = SinceStartMilliseconds();
  for (int frame = 0; frame < kWarmUpFrames + kTimedFrames; ++frame) {
    const auto start = std::chrono::steady_clock::now();
    drawFrame(frame);
    const std::chrono::duration<double, std::milli> time = std::chrono::steady_clock::now() - start;
    if (frame == 0) std::printf("setup_ms=%.1f first_frame_ms=%.1f\n", setup, time.count());
    if (frame >= kWarmUpFrames) times.push_back(time.count());
  }
  // For a profiler: CUBES_EXTRA_FRAMES=N draws N more frames, ending on the last timed frame's number so that the
  // picture is unchanged, and prints their CLOCK_MONOTONIC window in seconds (for `perf script --time`).
  if (const char* extra = std::getenv("CUBES_EXTRA_FRAMES"); extra && std::atoi(extra) > 0) {
    const auto monotonic = [] {
      timespec time{};
      clock_gettime(CLOCK_MONOTONIC, &time);
      return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
    };
    const int count = std::atoi(extra);
    const double begin = monotonic();
    for (int frame = 0; frame < count; ++frame) drawFrame(kWarmUpFrames + frame % kTimedFrames);
    const double end = monotonic();
    drawFrame(kWarmUpFrames + kTimedFrames - 1);
    std::printf("extra_frames=%d mean_ms=%.2f monotonic=%.6f,%.6f\n", count, (end - begin) * 1e3 / count, begin, end);
  }
  std::ranges::sort(times);
  return times[times.size() / 2];
}

}  // namespace bench
