#pragma once

#include <cstdint>
#include <optional>

#include <glslang/Include/Common.h>

class TIntermNode;

namespace gfx {

/// The limits on what a stage asks of the device's compiler, which copies every function into each place that calls
/// it, writes a loop out as a copy of its body for each time round, and takes time that grows faster than the code it
/// gets: a few kilobytes of calls, loops or branches can stall pipeline creation for minutes.
struct CodeCostLimits {
  uint32_t callDepth;  ///< how deep calls may go below the entry point
  uint64_t cost;       ///< of the entry point with its calls and loops written out (see CodeCost.cpp)
  /// The most components of an array that the weight counts: one larger cannot be held by the stage's variables, and
  /// the limit on them refuses it, by its size, once it is compiled.
  uint64_t arrayComponents;
};

/// Where a stage passes a limit on its code.
struct CodeCostExcess {
  enum class Limit { CallDepth, Cost };
  Limit limit;
  uint64_t cost;  ///< of the entry point, or of the function at `place`, where `limit` is Cost
  /// The call that goes one deeper than the limit allows, or the definition of the function whose code passes it, no
  /// function that it calls passing it alone.
  glslang::TSourceLoc place;
};

/// Weighs the code of the linked tree's entry point "main", as the device's compiler will have it: each call replaced
/// by its function, and each loop's body counted as many times as the loop runs (LoopTrips.h). Linear in the tree and
/// its calls; nothing recurses. Weights saturate.
std::optional<CodeCostExcess> FindCodeCostPast(TIntermNode& root, const CodeCostLimits& limits);

}  // namespace gfx
