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

struct Sweep {
  /// Runs once the back-end has started, and arranges for the calls to `Fault::Strikes`.
  std::function<void()> install;
  /// The failing calls are spread evenly. VRENDER_FAULT_SWEEP=FIRST+STEP chooses them instead: 0+1 tries all.
  uint64_t maxRuns = 0;
  bool isValidated = false;
};

/// Starts the engine, loads a textured material and a pass system, draws a frame and stops again, over and over, each
/// time in a new process and with another call failing. A run must end by itself, without a message of the validation
/// layer, and with the right picture or else a reported failure: a call that answers it, a frame that is not captured,
/// or a message of the engine's beyond the allocator's own.
void SweepFirstFrame(const Sweep& sweep);

}  // namespace test
