#include "graphics/vulkan/spirv/LoopTrips.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#include <glslang/Include/intermediate.h>

#include "graphics/vulkan/spirv/TreeWalk.h"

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

std::optional<Kind> KindOf(const glslang::TType& type) {
  if (!type.isScalar()) return std::nullopt;
  switch (type.getBasicType()) {
    case glslang::EbtInt: return Kind::Int;
    case glslang::EbtUint: return Kind::Uint;
    case glslang::EbtFloat: return Kind::Float;
    default: return std::nullopt;
  }
}

std::optional<double> ValueOf(const TIntermNode* node) {
  const glslang::TIntermConstantUnion* constant = node ? node->getAsConstantUnion() : nullptr;
  if (!constant || !constant->getType().isScalar() || constant->getConstArray().size() != 1) return std::nullopt;
  const glslang::TConstUnion& value = constant->getConstArray()[0];
  switch (value.getType()) {
    case glslang::EbtInt: return value.getIConst();
    case glslang::EbtUint: return value.getUConst();
    case glslang::EbtFloat:
    case glslang::EbtDouble: return value.getDConst();  // glslang holds a float constant as a double
    default: return std::nullopt;
  }
}

/// The variable that steps into an aggregate start from, as the target of `x[i].y = ...` is `x`.
const glslang::TIntermSymbol* RootSymbol(const TIntermNode* node) {
  constexpr glslang::TOperator kSteps[] = {glslang::EOpIndexDirect, glslang::EOpIndexIndirect,
                                           glslang::EOpIndexDirectStruct, glslang::EOpVectorSwizzle};
  for (const glslang::TIntermBinary* step = node ? node->getAsBinaryNode() : nullptr;
       step && std::ranges::find(kSteps, step->getOp()) != std::end(kSteps);
       step = node ? node->getAsBinaryNode() : nullptr) {
    node = step->getLeft();
  }
  return node ? node->getAsSymbolNode() : nullptr;
}

/// A variable of the function's own, which nothing but the function's code writes, of a type that can count.
const glslang::TIntermSymbol* CounterAt(const TIntermNode* node) {
  const glslang::TIntermSymbol* symbol = node ? node->getAsSymbolNode() : nullptr;
  if (!symbol || symbol->getQualifier().storage != glslang::EvqTemporary || !KindOf(symbol->getType())) return nullptr;
  return symbol;
}

bool IsCounter(const TIntermNode* node, long long symbol) {
  const glslang::TIntermSymbol* counter = CounterAt(node);
  return counter && counter->getId() == symbol;
}

/// Each step, as an assignment that does it (`i += 2`) and as the operation that an assignment of it applies
/// (`i = i + 2`); `sign` turns what a subtraction takes away into what it adds.
struct StepForm {
  glslang::TOperator assigning, applied;
  Step step;
  double sign;
};

constexpr StepForm kStepForms[] = {
    {glslang::EOpAddAssign, glslang::EOpAdd, Step::Add, 1},
    {glslang::EOpSubAssign, glslang::EOpSub, Step::Add, -1},
    {glslang::EOpMulAssign, glslang::EOpMul, Step::Multiply, 1},
    {glslang::EOpDivAssign, glslang::EOpDiv, Step::Divide, 1},
    {glslang::EOpLeftShiftAssign, glslang::EOpLeftShift, Step::ShiftLeft, 1},
    {glslang::EOpRightShiftAssign, glslang::EOpRightShift, Step::ShiftRight, 1},
};

struct ReadStep {
  const glslang::TIntermSymbol* counter;
  Step step;
  double amount;
};

/// `i = i + 2`, or `i = 2 + i` where the operation does not care for the order.
std::optional<ReadStep> ReadAppliedStep(const glslang::TIntermSymbol& counter, const TIntermNode* value) {
  const glslang::TIntermBinary* operation = value ? value->getAsBinaryNode() : nullptr;
  if (!operation) return std::nullopt;
  for (const StepForm& form : kStepForms) {
    if (operation->getOp() != form.applied) continue;
    const bool isCommutative = form.step == Step::Multiply || form.applied == glslang::EOpAdd;
    const TIntermNode* left = operation->getLeft();
    const TIntermNode* right = operation->getRight();
    if (!IsCounter(left, counter.getId()) && isCommutative) std::swap(left, right);
    const std::optional<double> amount = ValueOf(right);
    if (!IsCounter(left, counter.getId()) || !amount) return std::nullopt;
    return ReadStep{&counter, form.step, form.sign * *amount};
  }
  return std::nullopt;
}

std::optional<ReadStep> ReadStepAt(const TIntermNode* node) {
  if (const glslang::TIntermUnary* unary = node ? node->getAsUnaryNode() : nullptr) {
    const glslang::TIntermSymbol* counter = CounterAt(unary->getOperand());
    switch (unary->getOp()) {
      case glslang::EOpPostIncrement:
      case glslang::EOpPreIncrement: return counter ? std::optional(ReadStep{counter, Step::Add, 1}) : std::nullopt;
      case glslang::EOpPostDecrement:
      case glslang::EOpPreDecrement: return counter ? std::optional(ReadStep{counter, Step::Add, -1}) : std::nullopt;
      default: return std::nullopt;
    }
  }
  const glslang::TIntermBinary* binary = node ? node->getAsBinaryNode() : nullptr;
  const glslang::TIntermSymbol* counter = binary ? CounterAt(binary->getLeft()) : nullptr;
  if (!counter) return std::nullopt;
  if (binary->getOp() == glslang::EOpAssign) return ReadAppliedStep(*counter, binary->getRight());
  for (const StepForm& form : kStepForms) {
    const std::optional<double> amount = ValueOf(binary->getRight());
    if (binary->getOp() == form.assigning && amount) return ReadStep{counter, form.step, form.sign * *amount};
  }
  return std::nullopt;
}

/// The last statement of a body, which is the body itself where it is one statement.
const TIntermNode* LastStatement(const TIntermNode* body) {
  const glslang::TIntermAggregate* block = body ? body->getAsAggregate() : nullptr;
  if (block && block->getOp() == glslang::EOpSequence)
    return block->getSequence().empty() ? nullptr : block->getSequence().back();
  return body;
}

bool WritesBelow(TIntermNode& root, long long symbol) {
  std::vector<TIntermNode*> pending{&root};
  std::vector<long long> written;
  while (!pending.empty()) {
    TIntermNode& node = *pending.back();
    pending.pop_back();
    written.clear();
    AddWrittenVariables(node, written);
    if (std::ranges::find(written, symbol) != written.end()) return true;
    ForEachChild(node, [&](TIntermNode& child) { pending.push_back(&child); });
  }
  return false;
}

/// A loop, a branch or a block, past which the search for where a counter starts does not look.
bool IsControl(TIntermNode& node) {
  const glslang::TIntermAggregate* block = node.getAsAggregate();
  return node.getAsLoopNode() || node.getAsSelectionNode() || node.getAsSwitchNode() || node.getAsBranchNode() ||
         (block && block->getOp() == glslang::EOpSequence);
}

/// What a statement ahead of a loop says of where its counter starts.
struct Start {
  enum class Finding { Starts, PassesOver, Hides };
  Finding finding;
  double value = 0;
};

Start InspectStatement(TIntermNode& statement, long long symbol) {
  if (IsControl(statement)) return {Start::Finding::Hides};
  const glslang::TIntermBinary* binary = statement.getAsBinaryNode();
  if (binary && binary->getOp() == glslang::EOpAssign && IsCounter(binary->getLeft(), symbol)) {
    const std::optional<double> value = ValueOf(binary->getRight());
    return value ? Start{Start::Finding::Starts, *value} : Start{Start::Finding::Hides};
  }
  return WritesBelow(statement, symbol) ? Start{Start::Finding::Hides} : Start{Start::Finding::PassesOver};
}

/// The constant that `before` last gives the counter, where nothing between it and the loop may change it. A list of
/// declarations (`int i = 0, n = 4;`) is looked into; any other block, a loop or a branch ends the search.
std::optional<double> FindStart(std::span<TIntermNode* const> before, long long symbol) {
  for (auto statement = before.rbegin(); statement != before.rend(); ++statement) {
    if (!*statement) continue;
    const glslang::TIntermAggregate* declarations = (*statement)->getAsAggregate();
    const bool isDeclarations =
        declarations && declarations->getOp() == glslang::EOpSequence &&
        std::ranges::all_of(declarations->getSequence(), [](TIntermNode* node) { return node && !IsControl(*node); });
    const std::span<TIntermNode* const> parts =
        isDeclarations ? std::span<TIntermNode* const>(declarations->getSequence()) : std::span(&*statement, 1);
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
      const Start start = InspectStatement(**part, symbol);
      if (start.finding == Start::Finding::Starts) return start.value;
      if (start.finding == Start::Finding::Hides) return std::nullopt;
    }
  }
  return std::nullopt;
}

/// The comparisons, with the counter on the left and the right on the other side mirrored.
struct Comparison {
  glslang::TOperator op;
  Test test, mirrored;
};

constexpr Comparison kComparisons[] = {
    {glslang::EOpLessThan, Test::Less, Test::Greater},
    {glslang::EOpLessThanEqual, Test::LessEqual, Test::GreaterEqual},
    {glslang::EOpGreaterThan, Test::Greater, Test::Less},
    {glslang::EOpGreaterThanEqual, Test::GreaterEqual, Test::LessEqual},
    {glslang::EOpEqual, Test::Equal, Test::Equal},
    {glslang::EOpNotEqual, Test::NotEqual, Test::NotEqual},
};

/// The constant that a counter is held to: itself, or the least of those in a `min` for a counter held below it (and
/// the greatest of a `max` above), which the other values can only bring nearer.
std::optional<double> LimitOf(const TIntermNode& node, Test test) {
  if (const std::optional<double> value = ValueOf(&node)) return value;
  const glslang::TIntermAggregate* bound = node.getAsAggregate();
  const bool isBelow = test == Test::Less || test == Test::LessEqual;
  const bool isAbove = test == Test::Greater || test == Test::GreaterEqual;
  if (!bound || !((isBelow && bound->getOp() == glslang::EOpMin) || (isAbove && bound->getOp() == glslang::EOpMax))) {
    return std::nullopt;
  }
  std::optional<double> limit;
  for (const TIntermNode* operand : bound->getSequence()) {
    const std::optional<double> value = ValueOf(operand);
    if (value && (!limit || (isBelow ? *value < *limit : *value > *limit))) limit = value;
  }
  return limit;
}

/// The tests of the counter that the loop's test holds: the test itself, or any of the terms of an `&&`, each of which
/// alone may end the loop.
std::vector<std::pair<Test, double>> FindTests(TIntermNode* test, long long symbol) {
  std::vector<std::pair<Test, double>> tests;
  std::vector<TIntermNode*> pending{test};
  while (!pending.empty()) {
    const glslang::TIntermBinary* term = pending.back() ? pending.back()->getAsBinaryNode() : nullptr;
    pending.pop_back();
    if (!term) continue;
    if (term->getOp() == glslang::EOpLogicalAnd) {
      pending.push_back(term->getLeft());
      pending.push_back(term->getRight());
      continue;
    }
    const auto comparison = std::ranges::find(kComparisons, term->getOp(), &Comparison::op);
    if (comparison == std::end(kComparisons)) continue;
    const bool isLeft = IsCounter(term->getLeft(), symbol);
    if (!isLeft && !IsCounter(term->getRight(), symbol)) continue;
    const Test held = isLeft ? comparison->test : comparison->mirrored;
    if (const std::optional<double> limit = LimitOf(*(isLeft ? term->getRight() : term->getLeft()), held)) {
      tests.emplace_back(held, *limit);
    }
  }
  return tests;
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

void AddWrittenVariables(TIntermNode& node, std::vector<long long>& written) {
  const glslang::TIntermOperator* operation = node.getAsOperator();
  if (!operation) return;
  if (operation->modifiesState()) {
    const glslang::TIntermBinary* binary = node.getAsBinaryNode();
    const glslang::TIntermUnary* unary = node.getAsUnaryNode();
    const TIntermNode* target = binary ? binary->getLeft() : unary ? unary->getOperand() : nullptr;
    if (const glslang::TIntermSymbol* symbol = RootSymbol(target)) written.push_back(symbol->getId());
    return;
  }
  const glslang::TIntermAggregate* call = node.getAsAggregate();
  if (!call || operation->isConstructor()) return;
  const glslang::TOperator op = operation->getOp();
  // The built-in functions that take their arguments as values: those from `radians` to `mid3` but `modf` and
  // `frexp`, and sampling without a texel written back. Any other may write what it is given.
  const bool takesValues =
      (op >= glslang::EOpRadians && op <= glslang::EOpMid3 && op != glslang::EOpModf && op != glslang::EOpFrexp) ||
      (operation->isTexture() && !operation->isSparseTexture());
  const glslang::TQualifierList& qualifiers = call->getQualifierList();
  const glslang::TIntermSequence& arguments = call->getSequence();
  for (size_t index = 0; index < arguments.size(); ++index) {
    const glslang::TIntermSymbol* symbol = RootSymbol(arguments[index]);
    if (!symbol) continue;
    const bool mayWrite = index < qualifiers.size()
                              ? qualifiers[index] == glslang::EvqOut || qualifiers[index] == glslang::EvqInOut
                              : !takesValues;
    if (mayWrite) written.push_back(symbol->getId());
  }
}

std::optional<LoopCounter> FindLoopCounter(const glslang::TIntermLoop& loop, std::span<TIntermNode* const> before) {
  const bool stepsInBody = loop.getTerminal() == nullptr;
  const std::optional<ReadStep> step = ReadStepAt(stepsInBody ? LastStatement(loop.getBody()) : loop.getTerminal());
  if (!step || !loop.getTest()) return std::nullopt;
  const long long symbol = step->counter->getId();
  const std::optional<double> start = FindStart(before, symbol);
  if (!start) return std::nullopt;
  LoopCounter counter{.symbol = symbol,
                      .kind = *KindOf(step->counter->getType()),
                      .start = *start,
                      .step = step->step,
                      .amount = step->amount,
                      .test = Test::Less,
                      .limit = 0,
                      .testsFirst = loop.testFirst(),
                      .stepsInBody = stepsInBody};
  // Of the terms that test the counter, the one that ends the loop first.
  std::optional<LoopCounter> soonest;
  std::optional<uint64_t> fewest;
  for (const auto& [test, limit] : FindTests(loop.getTest(), symbol)) {
    counter.test = test;
    counter.limit = limit;
    const std::optional<uint64_t> trips = CountTrips(counter);
    if (!soonest || (trips && (!fewest || *trips < *fewest))) {
      soonest = counter;
      fewest = trips;
    }
  }
  return soonest;
}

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
