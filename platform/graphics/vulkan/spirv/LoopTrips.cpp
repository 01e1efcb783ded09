#include "graphics/vulkan/spirv/LoopTrips.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace gfx {
namespace {

using Kind = LoopCounter::Kind;
using Step = LoopCounter::Step;
using Test = LoopCounter::Test;

/// The most turns that a loop whose step does not add is followed for: doubling from 1 runs past an `int` in 31.
constexpr uint64_t kFollowedTurns = 64;
/// Of a float that a step adds to, the share below which adding it no longer changes the float.
constexpr double kFloatPrecision = 1.0 / (1 << 24);

struct Range {
  double lowest, highest;
};

constexpr Range RangeOf(Kind kind) {
  switch (kind) {
    case Kind::Int: return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    case Kind::Uint: return {0, std::numeric_limits<uint32_t>::max()};
    case Kind::Float: break;
  }
  return {-FLT_MAX, FLT_MAX};
}

bool Holds(Test test, double value, double limit) {
  switch (test) {
    case Test::Less: return value < limit;
    case Test::LessEqual: return value <= limit;
    case Test::Greater: return value > limit;
    case Test::GreaterEqual: return value >= limit;
    case Test::Equal: return value == limit;
    case Test::NotEqual: break;
  }
  return value != limit;
}

bool IsInRange(Kind kind, double value) {
  const Range range = RangeOf(kind);
  return value >= range.lowest && value <= range.highest;
}

/// The turns of a loop whose step adds, from a first value that passes the test; none where it never stops.
std::optional<double> CountAdding(const LoopCounter& counter, double first) {
  const double amount = counter.amount, limit = counter.limit;
  const double distance = limit - first;
  std::optional<double> turns;
  switch (counter.test) {
    case Test::Less:
      if (amount > 0) turns = std::ceil(distance / amount);
      break;
    case Test::LessEqual:
      if (amount > 0) turns = std::floor(distance / amount) + 1;
      break;
    case Test::Greater:
      if (amount < 0) turns = std::ceil(distance / amount);
      break;
    case Test::GreaterEqual:
      if (amount < 0) turns = std::floor(distance / amount) + 1;
      break;
    case Test::Equal: turns = 1; break;
    case Test::NotEqual:
      if (amount != 0 && distance / amount > 0 && std::floor(distance / amount) == distance / amount) {
        turns = distance / amount;
      }
      break;
  }
  // A float that grows too large for the step no longer changes; an integer runs past its type and wraps round.
  if (counter.kind == Kind::Float && std::abs(amount) < kFloatPrecision * std::max(std::abs(first), std::abs(limit))) {
    return std::nullopt;
  }
  if (!turns || !IsInRange(counter.kind, first + *turns * amount)) return std::nullopt;
  return turns;
}

std::optional<double> Apply(const LoopCounter& counter, double value) {
  const bool isInteger = counter.kind != Kind::Float;
  const double amount = counter.amount;
  switch (counter.step) {
    case Step::Add: return value + amount;
    case Step::Multiply: return value * amount;
    case Step::Divide:
      if (amount == 0) return std::nullopt;
      return isInteger ? std::trunc(value / amount) : value / amount;
    case Step::ShiftLeft:
    case Step::ShiftRight: break;
  }
  constexpr double kBits = 32;
  if (!isInteger || amount < 0 || amount >= kBits) return std::nullopt;
  const double factor = std::exp2(amount);
  return counter.step == Step::ShiftLeft ? value * factor : std::floor(value / factor);
}

/// The turns from a first value, the step applied turn by turn.
std::optional<double> FollowTurns(const LoopCounter& counter, double first) {
  double value = first;
  for (uint64_t turn = 0; turn <= kFollowedTurns; ++turn) {
    if (!Holds(counter.test, value, counter.limit)) return static_cast<double>(turn);
    const std::optional<double> next = Apply(counter, value);
    if (!next || !IsInRange(counter.kind, *next)) return std::nullopt;
    value = *next;
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint64_t> CountTrips(const LoopCounter& counter) {
  if (!IsInRange(counter.kind, counter.start)) return std::nullopt;
  double first = counter.start;
  double before = 0;  // the turns before the first test
  if (!counter.testsFirst) {
    const std::optional<double> second = Apply(counter, first);
    if (!second || !IsInRange(counter.kind, *second)) return std::nullopt;
    first = *second;
    before = 1;
  }
  std::optional<double> turns;
  if (!Holds(counter.test, first, counter.limit)) {
    turns = 0;
  } else {
    turns = counter.step == Step::Add ? CountAdding(counter, first) : FollowTurns(counter, first);
  }
  if (!turns) return std::nullopt;
  constexpr double kMost = static_cast<double>(std::numeric_limits<uint64_t>::max());
  const double all = *turns + before;
  return all >= kMost ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(all);
}

}  // namespace gfx
