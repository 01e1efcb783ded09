#include "graphics/vulkan/spirv/CodeCost.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graphics/vulkan/spirv/CodeWeights.h"
#include "graphics/vulkan/spirv/LoopTrips.h"
#include "kernel/vSaturatingCount.h"
#include "graphics/vulkan/spirv/TreeWalk.h"

namespace gfx {
namespace {

constexpr std::string_view kEntryPoint = "main(";

/// The built-in functions from `radians` to `inversesqrt`, trigonometry, powers and roots among them.
bool IsExpensive(const glslang::TIntermOperator& node) {
  const glslang::TOperator op = node.getOp();
  return op >= glslang::EOpRadians && op <= glslang::EOpInverseSqrt;
}

bool IsSampling(const glslang::TIntermOperator& node) {
  return node.isTexture() || node.isImage() || node.isSparseTexture();
}

bool IsFloating(glslang::TBasicType type) {
  return type == glslang::EbtFloat || type == glslang::EbtDouble || type == glslang::EbtFloat16;
}

/// A conversion of a floating-point value to an integer.
bool IsConversionToInteger(const glslang::TIntermOperator& node) {
  const glslang::TIntermUnary* unary = node.getAsUnaryNode();
  const glslang::TOperator op = node.getOp();
  return unary && op >= glslang::EOpConvInt8ToBool && op <= glslang::EOpConvUvec2ToAccStruct &&
         IsFloating(unary->getOperand()->getBasicType()) && node.getType().isIntegerDomain();
}

/// A float made a 16-bit float.
bool IsConversionToHalf(const glslang::TIntermOperator& node) {
  const glslang::TOperator op = node.getOp();
  return op == glslang::EOpConvFloatToFloat16 || op == glslang::EOpConvDoubleToFloat16;
}

/// What a built-in function that packs floats into fixed-point numbers or halves, or unpacks them, weighs, or none.
std::optional<uint64_t> WeighPacking(const glslang::TIntermOperator& node, const glslang::TType* operand) {
  const auto scalars = [](const glslang::TType& type) {
    return static_cast<uint64_t>(std::max(type.getVectorSize(), 1));
  };
  switch (node.getOp()) {
    case glslang::EOpPackHalf2x16: return operand ? weight::kConversionToHalf * scalars(*operand) : weight::kExpensive;
    case glslang::EOpPackSnorm2x16:
    case glslang::EOpPackUnorm2x16:
    case glslang::EOpPackSnorm4x8:
    case glslang::EOpPackUnorm4x8: return operand ? weight::kPackedComponent * scalars(*operand) : weight::kExpensive;
    case glslang::EOpUnpackSnorm2x16:
    case glslang::EOpUnpackUnorm2x16:
    case glslang::EOpUnpackSnorm4x8:
    case glslang::EOpUnpackUnorm4x8:
    case glslang::EOpUnpackHalf2x16: return weight::kPackedComponent * scalars(node.getType());
    default: return std::nullopt;
  }
}

/// What the device writes out as a short series for each component that the operation makes: `ldexp`, `frexp` and a
/// product of 64-bit integers.
bool IsShortSeries(const glslang::TIntermOperator& node) {
  constexpr glslang::TOperator kProducts[] = {glslang::EOpMul, glslang::EOpMulAssign, glslang::EOpVectorTimesScalar,
                                              glslang::EOpVectorTimesScalarAssign};
  const glslang::TOperator op = node.getOp();
  const glslang::TBasicType type = node.getBasicType();
  return op == glslang::EOpLdexp || op == glslang::EOpFrexp ||
         ((type == glslang::EbtInt64 || type == glslang::EbtUint64) &&
          std::ranges::find(kProducts, op) != std::end(kProducts));
}

/// A built-in function that takes a root on the way.
bool TakesARoot(const glslang::TIntermOperator& node) {
  const glslang::TOperator op = node.getOp();
  return op == glslang::EOpLength || op == glslang::EOpDistance || op == glslang::EOpNormalize ||
         op == glslang::EOpRefract;
}

/// A division of integers, or its remainder, by what is not a constant, which the device guards against zero and
/// overflow: 400 of them took it 2 s.
bool IsIntegerDivision(const glslang::TIntermOperator& node) {
  constexpr glslang::TOperator kDivisions[] = {glslang::EOpDiv, glslang::EOpMod, glslang::EOpDivAssign,
                                               glslang::EOpModAssign};
  const glslang::TIntermBinary* binary = node.getAsBinaryNode();
  return binary && std::ranges::find(kDivisions, node.getOp()) != std::end(kDivisions) &&
         node.getType().isIntegerDomain() && !binary->getRight()->getAsConstantUnion();
}

/// The scalars of a value that an operation makes, which the device computes one at a time.
uint64_t ScalarsMade(const glslang::TIntermOperator& node) {
  const glslang::TType& type = node.getType();
  const auto count = [](int number) { return static_cast<uint64_t>(std::max(number, 1)); };
  return type.isMatrix() ? count(type.getMatrixCols()) * count(type.getMatrixRows()) : count(type.getVectorSize());
}

bool IsBuiltIn(const glslang::TIntermOperator& node) {
  const glslang::TOperator op = node.getOp();
  return op >= glslang::EOpRadians && op < glslang::EOpKill;
}

/// A comparison of 16-bit floats, a remainder of them, or a built-in function of them that the device does not compute
/// as it adds and multiplies them.
bool IsHalfFunction(const glslang::TIntermOperator& node, const glslang::TType* operand) {
  constexpr glslang::TOperator kComparisons[] = {
      glslang::EOpEqual,    glslang::EOpNotEqual,    glslang::EOpVectorEqual,    glslang::EOpVectorNotEqual,
      glslang::EOpLessThan, glslang::EOpGreaterThan, glslang::EOpLessThanEqual, glslang::EOpGreaterThanEqual,
      glslang::EOpMod,      glslang::EOpModAssign};
  constexpr glslang::TOperator kArithmetic[] = {glslang::EOpDot, glslang::EOpMix, glslang::EOpFma};
  const glslang::TOperator op = node.getOp();
  if (!operand || operand->getBasicType() != glslang::EbtFloat16) return false;
  return std::ranges::find(kComparisons, op) != std::end(kComparisons) ||
         (IsBuiltIn(node) && std::ranges::find(kArithmetic, op) == std::end(kArithmetic));
}

bool IsBranch(TIntermNode& node) {
  if (node.getAsSelectionNode() || node.getAsLoopNode() || node.getAsSwitchNode() || node.getAsBranchNode()) {
    return true;
  }
  const glslang::TIntermBinary* binary = node.getAsBinaryNode();
  return binary && (binary->getOp() == glslang::EOpLogicalAnd || binary->getOp() == glslang::EOpLogicalOr);
}

/// The storage of a function's own variables and parameters.
constexpr glslang::TStorageQualifier kLocalStorage[] = {glslang::EvqTemporary, glslang::EvqIn, glslang::EvqOut,
                                                        glslang::EvqInOut, glslang::EvqConstReadOnly};

bool IsLocal(const glslang::TIntermSymbol& symbol) {
  return std::ranges::find(kLocalStorage, symbol.getQualifier().storage) != std::end(kLocalStorage);
}

/// Steps into an aggregate or a vector, which move none of it.
constexpr glslang::TOperator kSteps[] = {glslang::EOpIndexDirect, glslang::EOpIndexIndirect,
                                         glslang::EOpIndexDirectStruct, glslang::EOpVectorSwizzle};

/// The scalar components of types that lie in arrays, all of an array's and none of a vector's, and the members that a
/// structure splits into. Each structure is counted once, however many types hold it, and nothing recurses.
class ArrayComponents {
 public:
  explicit ArrayComponents(uint64_t largest) : m_largest(largest) {}

  /// None for an array larger than `largest`.
  uint64_t Of(const glslang::TType& type) {
    const uint64_t components = InArrays(type);
    return components > m_largest ? 0 : components;
  }

  /// The members other than structures of a structure that is no array, those of the structures in it included; none
  /// for another type. Arrays weigh for their components.
  uint64_t MembersOf(const glslang::TType& type) {
    return type.isStruct() && !type.isArray() ? Count(*type.getStruct()).members : 0;
  }

 private:
  uint64_t InArrays(const glslang::TType& type) {
    if (type.isArray())
      return SaturatingMultiply(ElementsOf(type), type.isStruct() ? Count(*type.getStruct()).all : ScalarsOf(type));
    return type.isStruct() ? Count(*type.getStruct()).inArrays : 0;
  }

  struct Components {
    uint64_t all = 0;
    uint64_t inArrays = 0;
    uint64_t members = 1;  ///< what the device splits it into
  };

  static uint64_t ElementsOf(const glslang::TType& type) {
    uint64_t elements = 1;
    const glslang::TArraySizes& sizes = *type.getArraySizes();
    for (int dimension = 0; dimension < sizes.getNumDims(); ++dimension) {
      elements = SaturatingMultiply(elements, static_cast<uint32_t>(std::max(sizes.getDimSize(dimension), 0)));
    }
    return elements;
  }

  static uint64_t ScalarsOf(const glslang::TType& type) {
    const auto count = [](int number) { return static_cast<uint64_t>(std::max(number, 0)); };
    return type.isMatrix() ? count(type.getMatrixCols()) * count(type.getMatrixRows()) : count(type.getVectorSize());
  }

  /// Of a structure, once every structure among its members is counted.
  Components Count(const glslang::TTypeList& root) {
    std::vector<const glslang::TTypeList*> pending{&root};
    while (!pending.empty()) {
      const glslang::TTypeList& structure = *pending.back();
      if (m_structures.contains(&structure)) {
        pending.pop_back();
        continue;
      }
      const size_t waiting = pending.size();
      for (const glslang::TTypeLoc& member : structure) {
        if (member.type->isStruct() && !m_structures.contains(member.type->getStruct())) {
          pending.push_back(member.type->getStruct());
        }
      }
      if (pending.size() != waiting) continue;
      Components components{.members = 0};
      for (const glslang::TTypeLoc& member : structure) {
        const glslang::TType& type = *member.type;
        const Components element = type.isStruct() ? m_structures.at(type.getStruct()) : Components{ScalarsOf(type)};
        const uint64_t copies = type.isArray() ? ElementsOf(type) : 1;
        components.all = SaturatingAdd(components.all, SaturatingMultiply(element.all, copies));
        components.inArrays = SaturatingAdd(
            components.inArrays, type.isArray() ? SaturatingMultiply(element.all, copies) : element.inArrays);
        components.members = SaturatingAdd(components.members, SaturatingMultiply(element.members, copies));
      }
      m_structures.emplace(&structure, components);
      pending.pop_back();
    }
    return m_structures.at(&root);
  }

  uint64_t m_largest;
  std::unordered_map<const glslang::TTypeList*, Components> m_structures;
};

struct Call {
  const glslang::TIntermAggregate* site;
  std::string_view callee;
  uint32_t nesting = 0;  ///< the branches around it in its function
  uint64_t times = 1;    ///< that the device writes it out: the turns of the loops around it, multiplied
};

/// A function's own code, and, once weighed, with its calls in it.
struct Function {
  enum class State { Unweighed, Weighing, Weighed };

  const glslang::TIntermAggregate* definition = nullptr;
  uint64_t ownCost = 0;
  uint64_t ownBranches = 0;  ///< as the device writes them out
  std::vector<Call> calls;
  State state = State::Unweighed;
  uint64_t cost = 0;
  uint64_t branches = 0;  ///< with those of its calls
  uint32_t depth = 0;     ///< of the calls below it
};

/// The first two operands of an operation, where it has them.
std::pair<const glslang::TType*, const glslang::TType*> OperandTypes(const glslang::TIntermOperator& operation) {
  if (const glslang::TIntermBinary* binary = operation.getAsBinaryNode()) {
    return {&binary->getLeft()->getType(), &binary->getRight()->getType()};
  }
  if (const glslang::TIntermUnary* unary = operation.getAsUnaryNode())
    return {&unary->getOperand()->getType(), nullptr};
  const glslang::TIntermAggregate* call = operation.getAsAggregate();
  if (!call || call->getSequence().empty()) return {};
  const auto typeOf = [](TIntermNode* operand) {
    const glslang::TIntermTyped* typed = operand ? operand->getAsTyped() : nullptr;
    return typed ? &typed->getType() : nullptr;
  };
  const glslang::TIntermSequence& operands = call->getSequence();
  return {typeOf(operands[0]), operands.size() > 1 ? typeOf(operands[1]) : nullptr};
}

/// What an operation on matrices stands for, in the device's operations of four components: a product one multiply-add
/// for each row of the one with each column of the other; an inverse or a determinant about as many as the cube of the
/// matrix's order. On the software device, 2,000 inverses of a `mat4` took 10 s.
uint64_t WeighMatrixOperation(const glslang::TIntermOperator& operation) {
  const auto [first, second] = OperandTypes(operation);
  if (!first) return 0;
  const auto size = [](int count) { return static_cast<uint64_t>(std::max(count, 1)); };
  const uint64_t columns = size(first->getMatrixCols()), rows = size(first->getMatrixRows());
  switch (operation.getOp()) {
    case glslang::EOpMatrixTimesMatrix:
    case glslang::EOpMatrixTimesMatrixAssign:
      return second ? weight::kNode * rows * columns * size(second->getMatrixCols()) / 2 : 0;
    case glslang::EOpMatrixTimesVector:
    case glslang::EOpOuterProduct: return weight::kNode * rows * columns / 2;
    case glslang::EOpVectorTimesMatrix:
    case glslang::EOpVectorTimesMatrixAssign:
      return second ? weight::kNode * size(second->getMatrixRows()) * size(second->getMatrixCols()) / 2 : 0;
    case glslang::EOpMatrixInverse: return 2 * weight::kNode * columns * columns * columns;
    case glslang::EOpDeterminant: return weight::kNode * columns * columns * columns;
    default: return 0;
  }
}

uint64_t WeighNode(TIntermNode& node) {
  if (IsBranch(node)) return weight::kBranch;
  const glslang::TIntermOperator* operation = node.getAsOperator();
  if (!operation || std::ranges::find(kSteps, operation->getOp()) != std::end(kSteps)) return weight::kNode;
  if (IsSampling(*operation)) return weight::kExpensive;
  const uint64_t scalars = ScalarsMade(*operation);
  if (IsExpensive(*operation) || IsIntegerDivision(*operation)) return weight::kExpensive * scalars;
  if (IsConversionToInteger(*operation)) return weight::kConversionToInteger * scalars;
  if (IsConversionToHalf(*operation)) return weight::kConversionToHalf * scalars;
  if (IsShortSeries(*operation)) return weight::kShortSeries * scalars;
  if (TakesARoot(*operation)) return weight::kExpensive + weight::kBuiltIn * scalars;
  const glslang::TType* const operand = OperandTypes(*operation).first;
  if (const std::optional<uint64_t> packing = WeighPacking(*operation, operand)) return *packing;
  if (IsHalfFunction(*operation, operand)) return weight::kHalfFunction * scalars;
  const uint64_t plain = (IsBuiltIn(*operation) ? weight::kBuiltIn : weight::kNode) * scalars;
  return std::max(plain, WeighMatrixOperation(*operation));
}

/// What a constant of arrays weighs, which the device makes once wherever the code uses it.
uint64_t WeighConstantArrays(TIntermNode& node, ArrayComponents& arrays) {
  const glslang::TIntermConstantUnion* constant = node.getAsConstantUnion();
  return constant ? SaturatingMultiply(arrays.Of(constant->getType()), weight::kArrayComponent) : 0;
}

/// What a node moves of arrays and structures: a value of one that it makes, copies, chooses or compares whole.
uint64_t WeighAggregatesMoved(TIntermNode& node, ArrayComponents& arrays) {
  const glslang::TIntermOperator* operation = node.getAsOperator();
  if (const glslang::TIntermSelection* choice = node.getAsSelectionNode())
    return WeighStructureMoved(arrays.MembersOf(choice->getType()));
  if (!operation || std::ranges::find(kSteps, operation->getOp()) != std::end(kSteps)) return 0;
  const glslang::TIntermBinary* binary = node.getAsBinaryNode();
  const bool isComparison = binary && (binary->getOp() == glslang::EOpEqual || binary->getOp() == glslang::EOpNotEqual);
  const glslang::TType& moved = isComparison ? binary->getLeft()->getType() : operation->getType();
  const uint64_t structure = WeighStructureMoved(arrays.MembersOf(moved));
  return SaturatingAdd(SaturatingMultiply(arrays.Of(moved), weight::kArrayComponent),
                       isComparison ? SaturatingMultiply(structure, weight::kComparedMember) : structure);
}

/// A global variable of the stage's own that holds arrays or structures.
struct GlobalArray {
  uint64_t weight;
  glslang::TSourceLoc place;
};

/// Weighs a function's own code, each node by the turns of the loops around it, in one walk over it.
class OwnCodeWeigher {
 public:
  OwnCodeWeigher(ArrayComponents& arrays, std::unordered_map<long long, GlobalArray>& globals)
      : m_arrays(arrays), m_globals(globals) {}

  /// The code of a function's definition, or of what initialises globals, which `definition` runs.
  Function Weigh(TIntermNode& code, const glslang::TIntermAggregate& definition);

 private:
  /// The code of a function that lies in one loop and in none inside it, or in no loop, weighed for one turn.
  struct LoopShare {
    uint32_t outer = 0;  ///< the share of the loop around it
    std::optional<LoopCounter> counter;
    uint32_t counterWrites = 0;  ///< in the loop, its step included
    bool continues = false;      ///< the loop holds a `continue` of its own
    uint64_t trips = 1;
    uint64_t cost = 0;
    uint64_t branches = 0;
  };
  static constexpr uint32_t kOutsideLoops = 0;

  struct Visit {
    TIntermNode* node;  ///< none for the end of the loop of `share`
    uint32_t share;
    std::span<TIntermNode* const> before;  ///< the statements ahead of the node in its block
    uint32_t nesting = 0;                  ///< the branches around the node
  };

  void WeighNodeIn(TIntermNode& node, uint32_t share, uint32_t nesting);
  void NoteSymbol(const glslang::TIntermSymbol& symbol);
  void NoteWrites(TIntermNode& node);
  void EnterLoop(glslang::TIntermLoop& loop, const Visit& visit);
  void LeaveLoop(uint32_t share);
  void PushChildren(TIntermNode& node, uint32_t share, uint32_t nesting);
  /// The turns of each share's loops, multiplied.
  std::vector<uint64_t> MultiplyTrips() const;

  ArrayComponents& m_arrays;
  std::unordered_map<long long, GlobalArray>& m_globals;
  Function m_function;
  std::vector<uint32_t> m_callShares;  // of each call of m_function
  std::unordered_set<long long> m_locals;
  std::vector<LoopShare> m_shares;
  std::unordered_map<long long, std::vector<uint32_t>> m_counting;  // the open loops that each variable counts
  std::vector<Visit> m_pending;
  std::vector<long long> m_written;
};

Function OwnCodeWeigher::Weigh(TIntermNode& code, const glslang::TIntermAggregate& definition) {
  m_function = Function{.definition = &definition};
  m_callShares.clear();
  m_locals.clear();
  m_shares.assign(1, LoopShare{});
  m_pending.assign(1, Visit{&code, kOutsideLoops, {}});
  while (!m_pending.empty()) {
    const Visit visit = m_pending.back();
    m_pending.pop_back();
    if (!visit.node) {
      LeaveLoop(visit.share);
      continue;
    }
    TIntermNode& node = *visit.node;
    WeighNodeIn(node, visit.share, visit.nesting);
    if (glslang::TIntermLoop* loop = node.getAsLoopNode()) {
      EnterLoop(*loop, visit);
      continue;
    }
    const glslang::TIntermBranch* branch = node.getAsBranchNode();
    if (branch && branch->getFlowOp() == glslang::EOpContinue) m_shares[visit.share].continues = true;
    PushChildren(node, visit.share, visit.nesting + (IsBranch(node) ? 1 : 0));
  }

  const std::vector<uint64_t> multiplied = MultiplyTrips();
  for (size_t share = 0; share < m_shares.size(); ++share) {
    m_function.ownCost = SaturatingAdd(m_function.ownCost, SaturatingMultiply(m_shares[share].cost, multiplied[share]));
    m_function.ownBranches =
        SaturatingAdd(m_function.ownBranches, SaturatingMultiply(m_shares[share].branches, multiplied[share]));
  }
  for (size_t call = 0; call < m_function.calls.size(); ++call) {
    m_function.calls[call].times = multiplied[m_callShares[call]];
  }
  m_function.ownCost = SaturatingAdd(m_function.ownCost, m_locals.size() * weight::kLocal);
  return std::move(m_function);
}

void OwnCodeWeigher::WeighNodeIn(TIntermNode& node, uint32_t share, uint32_t nesting) {
  uint64_t& cost = m_shares[share].cost;
  cost = SaturatingAdd(cost, SaturatingAdd(WeighNode(node), WeighAggregatesMoved(node, m_arrays)));
  if (IsBranch(node)) {
    cost = SaturatingAdd(cost, WeighNesting(nesting));
    ++m_shares[share].branches;
  }
  uint64_t& once = m_shares[kOutsideLoops].cost;
  once = SaturatingAdd(once, WeighConstantArrays(node, m_arrays));
  if (const glslang::TIntermSymbol* symbol = node.getAsSymbolNode()) NoteSymbol(*symbol);
  if (glslang::TIntermAggregate* aggregate = node.getAsAggregate();
      aggregate && aggregate->getOp() == glslang::EOpFunctionCall) {
    m_function.calls.push_back({aggregate, aggregate->getName().c_str(), nesting});
    m_callShares.push_back(share);
    cost = SaturatingAdd(cost, aggregate->getSequence().size() * weight::kLocal);
  }
  if (!m_counting.empty()) NoteWrites(node);
}

/// A variable's own arrays and structures weigh once, whichever loops use it.
void OwnCodeWeigher::NoteSymbol(const glslang::TIntermSymbol& symbol) {
  const uint64_t own =
      SaturatingAdd(SaturatingMultiply(m_arrays.Of(symbol.getType()), weight::kArrayComponent),
                    WeighStructureMoved(m_arrays.MembersOf(symbol.getType())));
  if (IsLocal(symbol) && m_locals.insert(symbol.getId()).second) {
    m_shares[kOutsideLoops].cost = SaturatingAdd(m_shares[kOutsideLoops].cost, own);
  } else if (symbol.getQualifier().storage == glslang::EvqGlobal && own != 0) {
    // Placed where the text first uses it.
    const glslang::TSourceLoc& place = symbol.getLoc();
    const auto [global, isNew] = m_globals.try_emplace(symbol.getId(), GlobalArray{own, place});
    const glslang::TSourceLoc& first = global->second.place;
    if (std::pair(place.string, place.line) < std::pair(first.string, first.line)) global->second.place = place;
  }
}

void OwnCodeWeigher::NoteWrites(TIntermNode& node) {
  m_written.clear();
  AddWrittenVariables(node, m_written);
  for (const long long symbol : m_written) {
    const auto counting = m_counting.find(symbol);
    if (counting != m_counting.end()) ++m_shares[counting->second.back()].counterWrites;
  }
}

void OwnCodeWeigher::EnterLoop(glslang::TIntermLoop& loop, const Visit& visit) {
  const auto share = static_cast<uint32_t>(m_shares.size());
  m_shares.push_back(LoopShare{.outer = visit.share, .counter = FindLoopCounter(loop, visit.before)});
  if (const std::optional<LoopCounter>& counter = m_shares.back().counter) m_counting[counter->symbol].push_back(share);
  m_pending.push_back({nullptr, share, {}});
  PushChildren(loop, share, visit.nesting + 1);
}

void OwnCodeWeigher::LeaveLoop(uint32_t share) {
  LoopShare& loop = m_shares[share];
  std::optional<uint64_t> trips;
  if (loop.counter) {
    // What the loop writes of its counter, the loops around that count with it write too.
    const auto counting = m_counting.find(loop.counter->symbol);
    counting->second.pop_back();
    if (counting->second.empty()) {
      m_counting.erase(counting);
    } else {
      m_shares[counting->second.back()].counterWrites += loop.counterWrites;
    }
    const bool isStepPassedOver = loop.continues && loop.counter->stepsInBody;
    if (loop.counterWrites == 1 && !isStepPassedOver) trips = CountTrips(*loop.counter);
  }
  loop.trips = std::max<uint64_t>(trips.value_or(weight::kUnknownTrips), 1);
}

void OwnCodeWeigher::PushChildren(TIntermNode& node, uint32_t share, uint32_t nesting) {
  if (glslang::TIntermAggregate* block = node.getAsAggregate()) {
    const glslang::TIntermSequence& statements = block->getSequence();
    for (size_t index = 0; index < statements.size(); ++index) {
      if (statements[index])
        m_pending.push_back({statements[index], share, std::span(statements.data(), index), nesting});
    }
    return;
  }
  ForEachChild(node, [&](TIntermNode& child) { m_pending.push_back({&child, share, {}, nesting}); });
}

std::vector<uint64_t> OwnCodeWeigher::MultiplyTrips() const {
  // A loop's share comes after the share of the loop around it.
  std::vector<uint64_t> multiplied(m_shares.size(), 1);
  for (size_t share = 1; share < m_shares.size(); ++share) {
    multiplied[share] = SaturatingMultiply(multiplied[m_shares[share].outer], m_shares[share].trips);
  }
  return multiplied;
}

class CallGraph {
 public:
  CallGraph(TIntermNode& root, uint64_t largestArray) {
    glslang::TIntermAggregate* globals = root.getAsAggregate();
    if (!globals) return;
    ArrayComponents arrays(largestArray);
    OwnCodeWeigher weigher(arrays, m_globalArrays);
    std::vector<TIntermNode*> initialisers;
    for (TIntermNode* node : globals->getSequence()) {
      glslang::TIntermAggregate* definition = node ? node->getAsAggregate() : nullptr;
      if (definition && definition->getOp() == glslang::EOpFunction) {
        m_functions.emplace(definition->getName().c_str(), weigher.Weigh(*definition, *definition));
      } else if (node && !(definition && definition->getOp() == glslang::EOpLinkerObjects)) {
        initialisers.push_back(node);
      }
    }
    // What initialises the stage's globals runs at the start of its entry point, and weighs with its globals.
    Function* entry = Find(kEntryPoint);
    if (!entry) return;
    uint64_t heaviest = 0;
    for (TIntermNode* node : initialisers) {
      Function code = weigher.Weigh(*node, *entry->definition);
      m_initialisers.weight = SaturatingAdd(m_initialisers.weight, code.ownCost);
      if (code.ownCost > heaviest) m_initialisers.place = node->getLoc();
      heaviest = std::max(heaviest, code.ownCost);
      entry->calls.insert(entry->calls.end(), code.calls.begin(), code.calls.end());
    }
  }

  /// The stage's own global variables, which its entry point holds once whichever functions use them, with what
  /// initialises them, and the place of the heaviest.
  GlobalArray WeighGlobalArrays() const {
    GlobalArray all = m_initialisers;
    uint64_t heaviest = m_initialisers.weight;
    for (const auto& [id, global] : m_globalArrays) {
      all.weight = SaturatingAdd(all.weight, global.weight);
      if (global.weight > heaviest) all.place = global.place;
      heaviest = std::max(heaviest, global.weight);
    }
    return all;
  }

  Function* Find(std::string_view name) {
    const auto found = m_functions.find(name);
    return found == m_functions.end() ? nullptr : &found->second;
  }

  /// Weighs `entry` and all that it calls, each function after those it calls. A call that glslang left in a cycle,
  /// or of a function defined nowhere, weighs as an expensive built-in one.
  void Weigh(Function& entry) {
    const auto calleeOf = [&](const Call& call) { return Find(call.callee); };
    WeighCallsUp(entry, calleeOf, [&](Function& function) {
      function.cost = function.ownCost;
      function.branches = function.ownBranches;
      for (const Call& call : function.calls) {
        const Function* callee = Find(call.callee);
        if (!callee || callee->state != Function::State::Weighed) {
          function.cost = SaturatingAdd(function.cost, SaturatingMultiply(weight::kExpensive, call.times));
          continue;
        }
        AddCallWrittenOut(function.cost, function.branches, callee->cost, callee->branches, call.times, call.nesting);
        function.depth = std::max(function.depth, callee->depth + 1);
      }
    });
  }

  /// The weighed function that `function` calls for which `rank` is greatest, with the call.
  template <class Rank>
  std::pair<Function*, const Call*> FindGreatestCallee(const Function& function, const Rank& rank) {
    std::pair<Function*, const Call*> greatest{nullptr, nullptr};
    for (const Call& call : function.calls) {
      Function* callee = Find(call.callee);
      if (!callee || callee->state != Function::State::Weighed) continue;
      if (!greatest.first || rank(*callee) > rank(*greatest.first)) greatest = {callee, &call};
    }
    return greatest;
  }

 private:
  std::unordered_map<std::string_view, Function> m_functions;
  std::unordered_map<long long, GlobalArray> m_globalArrays;  // by symbol
  GlobalArray m_initialisers{0, {}};                          // all of them, at the heaviest
};

}  // namespace

std::optional<CodeCostExcess> FindCodeCostPast(TIntermNode& root, const CodeCostLimits& limits) {
  CallGraph graph(root, limits.arrayComponents);
  Function* function = graph.Find(kEntryPoint);
  if (!function) return std::nullopt;
  graph.Weigh(*function);
  const GlobalArray globals = graph.WeighGlobalArrays();
  function->cost = SaturatingAdd(function->cost, globals.weight);

  if (function->depth > limits.callDepth) {
    // Down the deepest calls, to the first that is one too deep.
    for (uint32_t level = 1;; ++level) {
      const auto [callee, call] = graph.FindGreatestCallee(*function, [](const Function& f) { return f.depth; });
      if (level > limits.callDepth) return CodeCostExcess{CodeCostExcess::Limit::CallDepth, 0, call->site->getLoc()};
      function = callee;
    }
  }
  if (function->cost <= limits.cost) return std::nullopt;
  // Down the costliest calls, to the last function that passes the limit.
  for (;;) {
    const auto [callee, call] = graph.FindGreatestCallee(*function, [](const Function& f) { return f.cost; });
    if (!callee || callee->cost <= limits.cost) {
      // Where the stage's own globals weigh more than the code that its entry point holds, they are the place.
      const bool isGlobals = std::string_view(function->definition->getName().c_str()) == kEntryPoint &&
                             globals.weight > function->ownCost;
      return CodeCostExcess{CodeCostExcess::Limit::Cost, function->cost,
                            isGlobals ? globals.place : function->definition->getLoc()};
    }
    function = callee;
  }
}

}  // namespace gfx
