#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "kernel/vSaturatingCount.h"

namespace gfx {

using ZUN::kUnbounded;
using ZUN::SaturatingAdd;
using ZUN::SaturatingMultiply;

/// The limits on what a stage asks of the device's compiler, which copies every function into each place that calls
/// it, writes a loop out as a copy of its body for each time round, and takes time that grows faster than the code it
/// gets: a few kilobytes of calls, loops or branches can stall pipeline creation for minutes. The host weighs each
/// client stage's SPIR-V against them (SpirvCodeCost.h), before the device sees it.
struct CodeCostLimits {
  uint32_t callDepth;  ///< how deep calls may go below the entry point
  uint64_t cost;       ///< of the entry point with its calls and loops written out
  /// The most components of an array that the weight counts: one larger cannot be held by the stage's variables, and
  /// the limit on them refuses it, by its size, once it is compiled.
  uint64_t arrayComponents;
  /// How deep structured branches and loops may nest, those of the functions that a call brings in counted inside
  /// those around it.
  uint32_t branchNesting = std::numeric_limits<uint32_t>::max();
};

/// What the device's compiler makes of each kind of code, in the time that a plain operation takes it. Measured on the
/// software device, whose register allocator takes time that grows faster than the code: about a second each for
/// 35,000 plain operations, 300 branches, 300 calls of `sin`, 1,000 variables or 3,000 calls of `dot`. The device
/// computes a vector a component at a time: an operation weighs for each component of what it makes, as `sin` of a
/// `vec4` does four times what `sin` of a float does (300 of them took it 15 s), but a sample weighs once.
namespace weight {
constexpr uint64_t kNode = 3;         ///< an operation, a name or a constant
constexpr uint64_t kBranch = 128;     ///< a choice, a loop, a case, a jump, or an && or || that may skip its right side
/// A built-in function that the device writes out as a long series, or a sample; also a remainder of floats,
/// `bitfieldReverse`, `bitCount`, `findLSB` and `findMSB`, for each component: just under the limit, 5,000 `mod`s of a
/// `vec4` took the device 10 s, 1,620 `bitfieldReverse`s of a `uvec4` 8 s, 1,550 `bitCount`s 14 s and 1,900
/// `findMSB`s of an `ivec4` 32 s and 240 MB, where they weighed as other operations.
constexpr uint64_t kExpensive = 384;
/// Each component of a trigonometric, hyperbolic or power function (`sin` to `atanh`, `atan(y, x)` and `pow`), which the
/// device writes out as a longer series than an exponential, a logarithm or a root: just under the limit, in a vertex
/// stage whose engine code weighs little, 330 calls of `tan` of a float took it 1.6 s more than a stage without them,
/// of `pow` 1.5 s, of `atan(y, x)` 1.4 s and of `sin` 1.1 to 1.5 s, where each weighed as another expensive function.
constexpr uint64_t kLongSeries = kExpensive * 3 / 2;
/// A float made an integer: 250 of them took the device 8 s, each made of the one before.
constexpr uint64_t kConversionToInteger = 3 * kExpensive;
/// A float made a 16-bit float, by a conversion or packed into halves, which the software device rounds in a long
/// series of its own for each: 100 conversions of a float took it 1.3 s, 100 `packHalf2x16`s 1.8 s, and 2,500 of those
/// ran past a minute and 6 GB, all weighing as plain operations.
constexpr uint64_t kConversionToHalf = 4 * kExpensive;
/// A sample by gradients that the code gives, from which the device finds the level of detail a long way round, for
/// cube maps the longest: just under the limit, 269 `textureGrad`s of a `samplerCube` took it 2.2 s, of a
/// `samplerCubeArray` 2.5 s, and 279 of a `sampler1D` 1.8 s, where each weighed as another sample.
constexpr uint64_t kSampleByGradients = 3 * kExpensive;
/// Each float that a built-in function packs into fixed-point numbers, or unpacks from them, weighs as an expensive
/// function does: 100 `packUnorm4x8`s took the device 0.9 s.
constexpr uint64_t kPackedComponent = kExpensive;
constexpr uint64_t kBuiltIn = 8;  ///< any other built-in function
/// Each component that a comparison of 16-bit floats makes, or a built-in function of them that would weigh as any
/// other: the software device computes these a long way round. 200 `min`s of an `f16vec4` took it 1.5 s, 200
/// `smoothstep`s 1.6 s, 200 `frexp`s 3.5 s, and 200 comparisons of a `float16_t` 0.74 s, weighing 100, 110, 140 and 70
/// each; just under the limit, 1,760 `mix`es 2.8 s and 2,250 `fma`s 4.6 s.
constexpr uint64_t kHalfFunction = kExpensive;
/// Each component that an addition, product or other arithmetic of 16-bit floats makes, or takes where it makes fewer:
/// the device computes it in floats and rounds what it makes to a half again. Just under the limit, 2,200 lines of
/// `h = h * h + 0.5` on an `f16vec4` took it 4.6 s where each operation weighed as a plain one.
constexpr uint64_t kHalfArithmetic = 16 * kNode;
/// Each component that a built-in function makes that the device writes out as a short series of its own, as it does
/// for `ldexp`, `frexp`, `modf`, the bit-field functions, products with their high half, additions with their carry,
/// subtractions with their borrow, any arithmetic, bit operation or comparison of integers of 8, 16 or 64 bits, a
/// comparison of 64-bit floats and one made a float of 32 bits: 1,250 `ldexp`s of a `vec4` took it 1.7 s, 2,240 products
/// of an `i64vec4` 3.9 s, and just under the limit 2,140 lines of `(v >> 3) ^ w` 8.9 s, weighing 8 and 3 for each
/// component, 3,000 products of an `i16vec4` 3.1 s, 2,200 comparisons of a `dvec4` 1.9 s, 1,600 `bitfieldExtract`s of an `ivec4` 2.5 s, 2,330 `umulExtended`s of a
/// `uvec4` 2.1 s and 2,260 `modf`s of a `vec4` 2.2 s. A structure that one makes, as `umulExtended`'s two halves, has
/// the components of its members. A built-in function that takes a root on the
/// way, `length`, `distance`, `normalize` and `refract`, weighs an expensive one more: 1,050 `refract`s of a `vec4`,
/// each of a `normalize`, took it 3.8 s.
constexpr uint64_t kShortSeries = kExpensive / 8;
/// Each component that a built-in function of 64-bit floats, or of integers of 16 or 64 bits, makes, or takes where it
/// makes fewer, as `dot`, `inverse` and `determinant` do, and each that a division of 64-bit floats or its remainder
/// makes: the software device writes each out as a
/// series of its own, in time that grows faster than their number, where it adds and multiplies them as it does
/// floats. Of stages that weighed just under the limit as other built-in functions, 1,740 `round`s of a `dvec4` took
/// it 82 s and 750 MB, 2,100 `trunc`s 74 s, `roundEven`s 110 s, `modf`s past 150 s, 1,780 `clamp`s 88 s, 5,000
/// divisions 18 s, 268 inverses of a `dmat4` 12 s, 5,200 `dot`s 3 s, and `abs`, `step`, `mix` and `fma` 2.4 to 4.5 s;
/// 1,700 `clamp`s of an `i64vec4` 8.7 s, and of an `i16vec4` 2.6 s.
constexpr uint64_t kDoubleFunction = kExpensive;
/// Integer arithmetic made of the integer arithmetic before it, through values and the variables that hold them: the
/// device folds a run of products and additions of constants, as `k = k * 668265261 + 7` or `k = (k + 7) * 3`, in time
/// that grows far faster than the run. 500 such lines took it 1.6 s, 1,000 lines 20 s and 10,000 past 20 minutes and
/// 1.6 GB, where each weighed about 12. An operation of integers weighs one more a component for every `kFoldedRun`
/// operations of the longest run that makes it: 500 lines of `k = k * k` of an `ivec4`, which weighed as a scalar's,
/// took the device about 1.3 s.
constexpr uint64_t kFoldedRun = 2;
/// Each component of a division of integers of 16 or 64 bits by what is not a constant, or of its remainder: 250 of an
/// `i64vec4`, or of an `i16vec4`, took the device 1.5 s and 2.1 s where each component weighed as an expensive
/// function.
constexpr uint64_t kLongDivision = 2 * kExpensive;
/// For every two multiply-adds of a product with a matrix of 64-bit floats, where one of floats weighs a plain
/// operation: 3,200 products of a `dmat4` and a `dvec4`, each of the one before, took the device 2 s.
constexpr uint64_t kDoubleProduct = 4 * kNode;
/// An inverse of a matrix of floats, for each unit of the cube of its order: 268 inverses of a `mat4`, each of the one
/// before, took the device 4.6 s where they weighed 384 each.
constexpr uint64_t kInverse = 8 * kNode;
constexpr uint64_t kLocal = 64;   ///< a variable of a function, a parameter or a copy of an argument
/// The turns that a loop weighs for where its code does not tell how many it takes: as many as the software device
/// writes out of a loop at the most, which may find a count where this weighing does not.
constexpr uint64_t kUnknownTrips = 32;
/// Each component of an array, where a variable holds one and where a value of one is made, copied or compared: the
/// device keeps arrays in memory and writes each of their components out as a load or a store of its own, and about
/// 500 of those take it a second.
constexpr uint64_t kArrayComponent = 256;
/// A structure that a variable holds, or whose value is made, copied, chosen or compared whole, the device splits into
/// its members, in time that grows as the square of their number: 16 copies of one of 4,096 floats took it 22 s and 8
/// comparisons 8 s, where 2,000 copies of one of 16 took 0.5 s. Each member weighs as a plain operation, and past this
/// many members as a `kMembersPerSquare`th of their number.
constexpr uint64_t kMembersPerSquare = 128;
/// A comparison of structures, in operations for each member: 120 comparisons of one of 256 floats took 3.5 s.
constexpr uint64_t kComparedMember = 4;
/// Branches inside branches: the device's time for a branch grows with how deep it lies. 480 `if`s, each inside the one
/// before, took it 12 s, 700 choices of `?:`, each in the second value of the one before, 35 s, and 340 `if`s side by
/// side inside 128 nested ones 4.7 s, where 470 side by side took 0.3 s. A branch that lies inside more than
/// `kPlainNesting` others, in its function or around the call that brings it there, weighs `kNestedBranch` more for
/// each one past them.
constexpr uint32_t kPlainNesting = 16;
constexpr uint64_t kNestedBranch = 2 * kNode;
}  // namespace weight

/// What a branch weighs past its own weight for lying inside `nesting` others.
constexpr uint64_t WeighNesting(uint64_t nesting) {
  return nesting > weight::kPlainNesting ? weight::kNestedBranch * (nesting - weight::kPlainNesting) : 0;
}

/// What a structure of this many members weighs where a value of it is moved whole.
constexpr uint64_t WeighStructureMoved(uint64_t members) {
  return SaturatingMultiply(members, std::max(weight::kNode, members / weight::kMembersPerSquare));
}

/// Adds to a caller's weight, and to the branches that it writes out, those of a callee written out `times` times in
/// it: the callee's branches lie inside the `nesting` ones around the call, as the device writes it out there.
constexpr void AddCallWrittenOut(uint64_t& cost, uint64_t& branches, uint64_t calleeCost, uint64_t calleeBranches,
                                 uint64_t times, uint64_t nesting) {
  const uint64_t added = SaturatingMultiply(calleeBranches, times);
  cost = SaturatingAdd(SaturatingAdd(cost, SaturatingMultiply(calleeCost, times)),
                       SaturatingMultiply(added, WeighNesting(nesting)));
  branches = SaturatingAdd(branches, added);
}

/// Weighs `entry` and every function that it calls, each after those that it calls, without recursion: `calleeOf(call)`
/// finds the function of one of a function's `calls`, or null where none is defined, and `weigh(function)` weighs one
/// whose callees are weighed. A call to a function whose weighing has begun and not ended closes a cycle: the walk
/// returns the caller then, the cycle left unweighed; otherwise null. `Function` has a `state` and `calls`.
template <class Function, class CalleeOf, class Weigh>
Function* WeighCallsUp(Function& entry, const CalleeOf& calleeOf, const Weigh& weigh) {
  using State = typename Function::State;
  Function* inCycle = nullptr;
  std::vector<Function*> pending{&entry};
  while (!pending.empty()) {
    Function& function = *pending.back();
    if (function.state == State::Unweighed) {
      function.state = State::Weighing;
      for (const auto& call : function.calls) {
        Function* callee = calleeOf(call);
        if (callee && callee->state == State::Weighing && !inCycle) inCycle = &function;
        if (callee && callee->state == State::Unweighed) pending.push_back(callee);
      }
      continue;
    }
    pending.pop_back();
    if (function.state == State::Weighed) continue;
    weigh(function);
    function.state = State::Weighed;
  }
  return inCycle;
}

}  // namespace gfx
