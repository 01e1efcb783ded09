#pragma once

#include <cstdint>
#include <optional>

#include <glslang/Include/Common.h>

#include "graphics/vulkan/spirv/CodeWeights.h"

class TIntermNode;

namespace gfx {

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
