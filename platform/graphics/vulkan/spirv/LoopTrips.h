#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "graphics/vulkan/spirv/SpirvCode.h"

namespace gfx {

/// How a loop counts, as its module shows it: a variable of the function's own that the loop's test compares with a
/// constant, that starts from a constant just ahead of the loop and that one step changes by a constant each time
/// round. The device's compiler writes such a loop out as that many copies of its body.
struct LoopCounter {
  enum class Step { Add, Multiply, Divide, ShiftLeft, ShiftRight };
  /// The test, with the counter on its left.
  enum class Test { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };
  enum class Kind { Int, Uint, Float };

  uint32_t variable;  ///< the module's id of the counter
  Kind kind;
  double start;
  Step step;
  double amount;  ///< of the step: what it adds (negative where it takes away), multiplies, divides or shifts by
  Test test;
  double limit;
  bool testsFirst;   ///< false for a `do` loop, whose body runs once before its test
  bool stepsInBody;  ///< the step is the last statement of the body, which a `continue` passes over
};

/// How many times the body of a loop with this counter runs, where the loop writes the counter in its step alone and
/// reaches its step each time round; at least once for a `do` loop. None where the test never ends the loop before
/// the counter runs past its type, or where a step that does not add takes more than a few dozen turns.
std::optional<uint64_t> CountTrips(const LoopCounter& counter);

/// The turns of the loop that the block `header` of `function` heads, as its counter shows them in the module, whose
/// ids are `ids`; weight::kUnknownTrips where none does. Any words may have made the module: takes its steps from
/// `steps`, and finds no counter where they run out.
uint64_t ReadLoopTrips(const spirv_code::Function& function, uint32_t header, std::span<const spirv_code::Id> ids,
                       spirv_code::StepBudget& steps);

}  // namespace gfx
