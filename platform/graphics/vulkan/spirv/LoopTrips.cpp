#include "graphics/vulkan/spirv/LoopTrips.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "graphics/vulkan/spirv/CodeWeights.h"
#include "graphics/vulkan/spirv/IsAmong.h"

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


namespace {

using spirv_code::Block;
using spirv_code::Function;
using spirv_code::Id;
using spirv_code::IdAt;
using spirv_code::Instruction;
using spirv_code::IsInside;
using spirv_code::kNone;
using spirv_code::StepBudget;

/// What a comparison asks of its left operand, or nothing for another instruction.
std::optional<LoopCounter::Test> TestOf(spv::Op op) {
  using Test = LoopCounter::Test;
  switch (op) {
    case spv::OpSLessThan:
    case spv::OpULessThan:
    case spv::OpFOrdLessThan: return Test::Less;
    case spv::OpSLessThanEqual:
    case spv::OpULessThanEqual:
    case spv::OpFOrdLessThanEqual: return Test::LessEqual;
    case spv::OpSGreaterThan:
    case spv::OpUGreaterThan:
    case spv::OpFOrdGreaterThan: return Test::Greater;
    case spv::OpSGreaterThanEqual:
    case spv::OpUGreaterThanEqual:
    case spv::OpFOrdGreaterThanEqual: return Test::GreaterEqual;
    case spv::OpIEqual:
    case spv::OpFOrdEqual: return Test::Equal;
    case spv::OpINotEqual:
    case spv::OpFOrdNotEqual: return Test::NotEqual;
    default: return std::nullopt;
  }
}

/// Each test with its operands swapped, and the one that holds where it does not.
struct TestForms {
  LoopCounter::Test test, mirrored, negated;
};
constexpr TestForms kTestForms[] = {
    {LoopCounter::Test::Less, LoopCounter::Test::Greater, LoopCounter::Test::GreaterEqual},
    {LoopCounter::Test::LessEqual, LoopCounter::Test::GreaterEqual, LoopCounter::Test::Greater},
    {LoopCounter::Test::Greater, LoopCounter::Test::Less, LoopCounter::Test::LessEqual},
    {LoopCounter::Test::GreaterEqual, LoopCounter::Test::LessEqual, LoopCounter::Test::Less},
    {LoopCounter::Test::Equal, LoopCounter::Test::Equal, LoopCounter::Test::NotEqual},
    {LoopCounter::Test::NotEqual, LoopCounter::Test::NotEqual, LoopCounter::Test::Equal},
};
const TestForms& FormsOf(LoopCounter::Test test) { return *std::ranges::find(kTestForms, test, &TestForms::test); }

/// A step of a counter by an instruction that makes a new value of it from a constant.
struct StepOf {
  spv::Op op;
  LoopCounter::Step step;
  bool negates;      ///< takes the amount away
  bool commutes;     ///< the counter may stand on either side
};
constexpr StepOf kCounterSteps[] = {
    {spv::OpIAdd, LoopCounter::Step::Add, false, true},
    {spv::OpFAdd, LoopCounter::Step::Add, false, true},
    {spv::OpISub, LoopCounter::Step::Add, true, false},
    {spv::OpFSub, LoopCounter::Step::Add, true, false},
    {spv::OpIMul, LoopCounter::Step::Multiply, false, true},
    {spv::OpFMul, LoopCounter::Step::Multiply, false, true},
    {spv::OpSDiv, LoopCounter::Step::Divide, false, false},
    {spv::OpUDiv, LoopCounter::Step::Divide, false, false},
    {spv::OpFDiv, LoopCounter::Step::Divide, false, false},
    {spv::OpShiftLeftLogical, LoopCounter::Step::ShiftLeft, false, false},
    {spv::OpShiftRightLogical, LoopCounter::Step::ShiftRight, false, false},
    {spv::OpShiftRightArithmetic, LoopCounter::Step::ShiftRight, false, false},
};

/// The instructions that read an integer's bits as signed, and those that read them as unsigned: a counter is read by
/// its type, so the test and the step must read it as the type says.
constexpr spv::Op kSigned[] = {spv::OpSLessThan,         spv::OpSLessThanEqual, spv::OpSGreaterThan,
                               spv::OpSGreaterThanEqual, spv::OpSDiv,           spv::OpShiftRightArithmetic};
constexpr spv::Op kUnsigned[] = {spv::OpULessThan,         spv::OpULessThanEqual, spv::OpUGreaterThan,
                                 spv::OpUGreaterThanEqual, spv::OpUDiv,           spv::OpShiftRightLogical};

bool ReadsAs(spv::Op op, LoopCounter::Kind kind) {
  if (IsAmong(kSigned, op)) return kind == LoopCounter::Kind::Int;
  if (IsAmong(kUnsigned, op)) return kind == LoopCounter::Kind::Uint;
  return true;
}

/// What a loop's test may stand with, ahead of it, where it is the first thing that a turn does.
constexpr spv::Op kLoopControl[] = {spv::OpLabel, spv::OpLoopMerge, spv::OpBranch, spv::OpBranchConditional};

}  // namespace

uint64_t ReadLoopTrips(const Function& function, uint32_t header, std::span<const Id> ids, StepBudget& steps) {
  const auto idOf = [&](uint32_t id) -> const Id& { return IdAt(ids, id); };
  const std::vector<Block>& blocks = function.blocks;
  const std::span<const Instruction> code = function.code;
  const Block& loop = blocks[header];
  const auto lastOf = [&](uint32_t block) -> const Instruction& { return code[blocks[block].end - 1]; };
  // In the block, the instruction that defines `id`.
  const auto definitionIn = [&](uint32_t block, uint32_t id) -> const Instruction* {
    for (uint32_t at = blocks[block].first; at < blocks[block].end && steps.Take(); ++at) {
      if (code[at].result == id) return &code[at];
    }
    return nullptr;
  };
  const auto isLoadOf = [&](const Instruction* instruction, uint32_t variable) {
    return instruction && instruction->op == spv::OpLoad && instruction->operands.size() > 2 &&
           (variable == kNone || instruction->operands[2] == variable);
  };

  if (loop.mergeBlock == kNone) return weight::kUnknownTrips;
  const uint32_t merge = blocks[loop.mergeBlock].label;
  // The one test that leaves the loop, in a block that the loop holds at its own level.
  uint32_t exit = kNone;
  for (uint32_t index = 0; index < blocks.size(); ++index) {
    if (!steps.Take()) return weight::kUnknownTrips;
    if (index != header && blocks[index].inner != header) continue;
    if (blocks[index].first == blocks[index].end) continue;
    const Instruction& last = lastOf(index);
    if (last.op != spv::OpBranchConditional || last.operands.size() < 3) continue;
    if (last.operands[1] != merge && last.operands[2] != merge) continue;
    if (exit != kNone) return weight::kUnknownTrips;
    exit = index;
  }
  if (exit == kNone) return weight::kUnknownTrips;
  const Instruction& branch = lastOf(exit);
  const bool leavesWhenHolds = branch.operands[1] == merge;
  const Instruction* comparison = definitionIn(exit, branch.operands[0]);
  const std::optional<LoopCounter::Test> compares = comparison ? TestOf(comparison->op) : std::nullopt;
  if (!compares || comparison->operands.size() < 4) return weight::kUnknownTrips;
  const Instruction* left = definitionIn(exit, comparison->operands[2]);
  const bool isOnLeft = isLoadOf(left, kNone);
  const Instruction* load = isOnLeft ? left : definitionIn(exit, comparison->operands[3]);
  const Id& limit = idOf(comparison->operands[isOnLeft ? 3 : 2]);
  if (!isLoadOf(load, kNone) || !limit.isConstant) return weight::kUnknownTrips;
  const uint32_t variable = load->operands[2];
  const Id& counter = idOf(variable);
  if (counter.definedBy != spv::OpVariable || counter.storage != spv::StorageClassFunction || counter.escapes) {
    return weight::kUnknownTrips;
  }
  const Id& kind = idOf(idOf(counter.type).pointee);
  const bool isFloat = kind.definedBy == spv::OpTypeFloat;
  if (kind.width != 32 || (kind.definedBy != spv::OpTypeInt && !isFloat)) return weight::kUnknownTrips;
  const LoopCounter::Kind counts = isFloat        ? LoopCounter::Kind::Float
                                   : kind.isSigned ? LoopCounter::Kind::Int
                                                   : LoopCounter::Kind::Uint;
  const auto valueOf = [&](const Id& constant) {
    const auto bits = static_cast<uint32_t>(constant.value);
    switch (counts) {
      case LoopCounter::Kind::Float: return static_cast<double>(std::bit_cast<float>(bits));
      case LoopCounter::Kind::Int: return static_cast<double>(static_cast<int32_t>(bits));
      case LoopCounter::Kind::Uint: return static_cast<double>(bits);
    }
    return 0.0;
  };

  // The one store of the counter in the loop, a step by a constant, and the last ahead of it, a constant.
  const uint32_t entry = loop.dominator;
  const Instruction* step = nullptr;
  uint32_t stepBlock = kNone;
  const Instruction* start = nullptr;
  for (uint32_t index = 0; index < blocks.size(); ++index) {
    const bool isInLoop = index == header || IsInside(function, blocks[index].inner, header, steps);
    for (uint32_t at = blocks[index].first; at < blocks[index].end; ++at) {
      const Instruction& instruction = code[at];
      if (instruction.op != spv::OpStore || instruction.operands.size() < 2 || instruction.operands[0] != variable)
        continue;
      if (isInLoop) {
        if (step) return weight::kUnknownTrips;
        step = &instruction;
        stepBlock = index;
      } else if (index == entry) {
        start = &instruction;
      }
    }
    if (!steps.Take(1 + blocks[index].end - blocks[index].first)) return weight::kUnknownTrips;
  }
  // Entered only from there: every other way in comes round the loop.
  bool entersFromStart = false;
  for (const uint32_t predecessor : loop.predecessors) {
    if (predecessor == entry) {
      entersFromStart = true;
    } else if (predecessor != header && !IsInside(function, blocks[predecessor].inner, header, steps)) {
      return weight::kUnknownTrips;
    }
  }
  if (!step || !start || !entersFromStart || !idOf(start->operands[1]).isConstant) return weight::kUnknownTrips;
  // Reached each time round: in the continue target, or at the loop's own level where no `continue` passes it over.
  const bool stepsInBody = stepBlock != loop.continueBlock;
  if (stepsInBody) {
    if (stepBlock != header && blocks[stepBlock].inner != header) return weight::kUnknownTrips;
    if (loop.continueBlock == kNone) return weight::kUnknownTrips;
    for (const uint32_t predecessor : blocks[loop.continueBlock].predecessors) {
      if (predecessor != stepBlock) return weight::kUnknownTrips;
    }
  }
  const Instruction* made = definitionIn(stepBlock, step->operands[1]);
  const auto rule = made ? std::ranges::find(kCounterSteps, made->op, &StepOf::op) : std::end(kCounterSteps);
  if (rule == std::end(kCounterSteps) || made->operands.size() < 4) return weight::kUnknownTrips;
  const bool isStepOnLeft = isLoadOf(definitionIn(stepBlock, made->operands[2]), variable);
  const bool isStepOnRight = rule->commutes && isLoadOf(definitionIn(stepBlock, made->operands[3]), variable);
  const Id& amount = idOf(made->operands[isStepOnLeft ? 3 : 2]);
  if ((!isStepOnLeft && !isStepOnRight) || !amount.isConstant) return weight::kUnknownTrips;

  if (!ReadsAs(comparison->op, counts) || !ReadsAs(made->op, counts)) return weight::kUnknownTrips;
  // A test first reads the counter before the turn's step, one last reads it after.
  const bool testsFirst = exit != loop.continueBlock;
  if (exit == stepBlock && (load < step) != testsFirst) return weight::kUnknownTrips;

  LoopCounter::Test test = isOnLeft ? *compares : FormsOf(*compares).mirrored;
  if (leavesWhenHolds) test = FormsOf(test).negated;
  const double by = valueOf(amount);
  const LoopCounter found{.variable = variable,
                          .kind = counts,
                          .start = valueOf(idOf(start->operands[1])),
                          .step = rule->step,
                          .amount = rule->negates ? -by : by,
                          .test = test,
                          .limit = valueOf(limit),
                          .testsFirst = testsFirst,
                          .stepsInBody = stepsInBody};
  const std::optional<uint64_t> trips = CountTrips(found);
  if (!trips) return weight::kUnknownTrips;
  // Where the test comes first, what stands ahead of it runs once more than the rest, on the turn that leaves: the
  // loop weighs a turn more, unless nothing but the test stands there, as in the loops that GLSL makes.
  const auto holdsTheTestAlone = [&](uint32_t block) {
    for (uint32_t at = blocks[block].first; at < blocks[block].end; ++at) {
      const Instruction* instruction = &code[at];
      if (instruction != load && instruction != comparison && !IsAmong(kLoopControl, instruction->op)) return false;
    }
    return steps.Take(blocks[block].end - blocks[block].first);
  };
  const auto isOnlyWayOn = [&](uint32_t from, uint32_t to) {
    return blocks[from].successors == std::vector{to} && blocks[to].predecessors == std::vector{from};
  };
  const bool isTestAlone = holdsTheTestAlone(exit) &&
                           (exit == header || (isOnlyWayOn(header, exit) && holdsTheTestAlone(header)));
  const uint64_t turns = testsFirst && !isTestAlone ? SaturatingAdd(*trips, 1) : *trips;
  return std::max<uint64_t>(turns, 1);
}

}  // namespace gfx
