#pragma once

#include <cstdint>
#include <functional>

namespace test {

/// Lets one of many calls fail. Any thread.
class Fault {
 public:
  /// Counts a call. True for the one that is to fail.
  static bool Strikes();
};

/// Starts the engine, loads a textured material and a pass system, draws a frame and stops again, over and over, each
/// time in a new process and with another of the calls to `Fault::Strikes` failing. `install` runs once the back-end
/// has started, and arranges for those calls.
///
/// A run must end by itself, without a message of the validation layer, and with the right picture or else a message
/// in the log. At most `maxRuns` calls are tried, evenly spread; with VRENDER_FAULT_SWEEP in the environment, all.
void SweepFirstFrame(uint64_t maxRuns, const std::function<void()>& install);

}  // namespace test
