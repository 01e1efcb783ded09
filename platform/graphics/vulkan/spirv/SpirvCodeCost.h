#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "graphics/vulkan/spirv/CodeWeights.h"

namespace gfx {

class ParsedModule;

/// Where a module passes a limit on its code, or why it could not be weighed.
struct SpirvCostExcess {
  enum class Limit {
    CallDepth,  ///< `place` calls one deeper than the limit allows
    Cost,       ///< `place` weighs `cost`, no function that it calls passing the limit alone
    CallCycle,  ///< `place` calls itself, through the functions that it calls or not
    Nesting,    ///< `place` nests branches deeper than the limit allows, in its own code or through what it calls
    Tangled,    ///< the branches of `place` take more than the weighing's steps to find how they nest
  };
  Limit limit;
  uint64_t cost = 0;
  /// The module's name of the function, or of a global variable of the entry point's that weighs more than its code;
  /// empty where it has none.
  std::string place;
  bool isGlobal = false;  ///< `place` is a global variable
};

/// The steps that FindSpirvCostPast takes at the most for a module of so many words; past them it finds the module
/// Tangled.
constexpr uint64_t SpirvCostSteps(uint64_t words) { return SaturatingAdd(uint64_t{1} << 20, SaturatingMultiply(words, 64)); }

/// Weighs the code of each entry point of a module as the device's compiler will have it, by the weights of
/// CodeWeights.h: each call written out as its function, the call graph
/// walked without recursion and refused if it has a cycle; each loop's body counted for the turns that a counter shows
/// in the code, a variable of the function's own that starts at a constant ahead of the loop, is stepped by a constant
/// once each time round and compared with a constant by the one test that leaves it, and otherwise for
/// weight::kUnknownTrips; each branch that lies in more structured constructs than weight::kPlainNesting, in its
/// function or around a call that brings it there, weighed more. Weights saturate.
///
/// Any words may come: from a compiler's process that hostile code took over. What cannot be read weighs nothing;
/// nothing recurses; and the work is linear in the words but for finding how branches nest, which stops at
/// SpirvCostSteps. `steps`, when given, receives those taken. Any thread.
std::optional<SpirvCostExcess> FindSpirvCostPast(std::span<const uint32_t> words, const CodeCostLimits& limits,
                                                 uint64_t* steps = nullptr);
/// The same of a module that the host read (FunctionMatch.h), whole, which it walks rather than the words.
std::optional<SpirvCostExcess> FindSpirvCostPast(const ParsedModule& module, const CodeCostLimits& limits);

}  // namespace gfx
