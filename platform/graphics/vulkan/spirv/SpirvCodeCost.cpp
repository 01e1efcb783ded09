#include "graphics/vulkan/spirv/SpirvCodeCost.h"

#include <algorithm>
#include <array>
#include <vector>

#include <glslang/SPIRV/GLSL.std.450.h>

#include "graphics/vulkan/spirv/FunctionMatch.h"
#include "graphics/vulkan/spirv/IsAmong.h"
#include "graphics/vulkan/spirv/LoopTrips.h"
#include "graphics/vulkan/spirv/ResultAndType.h"
#include "graphics/vulkan/spirv/SpirvModule.h"

namespace gfx {
namespace {

using spirv_code::Block;
using spirv_code::Call;
using spirv_code::Function;
using spirv_code::Id;
using spirv_code::Instruction;
using spirv_code::kNone;
using spirv_code::Operands;
using spirv_code::StepBudget;

/// Passes of finding dominators past which the branches of a function are too tangled to weigh: those of structured
/// code settle in two or three.
constexpr uint32_t kDominatorPasses = 16;

/// The images' instructions that sample, fetch, gather, read, write or ask of them, which weigh once as a sample does.
constexpr bool IsImageAccess(spv::Op op) {
  return (op >= spv::OpImageSampleImplicitLod && op <= spv::OpImageWrite) ||
         (op >= spv::OpImageQuerySizeLod && op <= spv::OpImageQuerySamples) ||
         (op >= spv::OpImageSparseSampleImplicitLod && op <= spv::OpImageSparseRead);
}

/// Whether the instruction samples by gradients that the code gives: the samples of an explicit level of detail, whose
/// image operands, after the coordinate and the reference of a shadow sample, may hold gradients.
bool SamplesByGradients(spv::Op op, Operands operands) {
  // Type, result, sampled image, coordinate, then the mask.
  constexpr size_t kMaskAt = 4;
  size_t mask = 0;
  switch (op) {
    case spv::OpImageSampleExplicitLod:
    case spv::OpImageSampleProjExplicitLod:
    case spv::OpImageSparseSampleExplicitLod:
    case spv::OpImageSparseSampleProjExplicitLod: mask = kMaskAt; break;
    case spv::OpImageSampleDrefExplicitLod:
    case spv::OpImageSampleProjDrefExplicitLod:
    case spv::OpImageSparseSampleDrefExplicitLod:
    case spv::OpImageSparseSampleProjDrefExplicitLod: mask = kMaskAt + 1; break;
    default: return false;
  }
  return mask < operands.size() && (operands[mask] & spv::ImageOperandsGradMask) != 0;
}

/// The core instructions that GLSL's built-in functions make, besides the extended ones.
constexpr spv::Op kBuiltIns[] = {
    spv::OpDot,          spv::OpTranspose,       spv::OpAny,          spv::OpAll,
    spv::OpIsNan,        spv::OpIsInf,           spv::OpBitReverse,   spv::OpBitCount,     spv::OpDPdx,
    spv::OpDPdy,         spv::OpFwidth,          spv::OpDPdxFine,     spv::OpDPdyFine,
    spv::OpFwidthFine,   spv::OpDPdxCoarse,      spv::OpDPdyCoarse,   spv::OpFwidthCoarse,
    spv::OpOuterProduct, spv::OpEmitVertex,      spv::OpEndPrimitive};

/// The core instructions that the device writes out as a short series of its own for each component that they make
/// (weight::kShortSeries): the bit-field functions, and products, additions and subtractions that make a structure of
/// two numbers or vectors, the high and low halves or the sum and the carry.
constexpr spv::Op kShortSeriesOps[] = {spv::OpBitFieldInsert, spv::OpBitFieldSExtract, spv::OpBitFieldUExtract,
                                       spv::OpUMulExtended,   spv::OpSMulExtended,     spv::OpIAddCarry,
                                       spv::OpISubBorrow};

/// Divisions of integers and their remainders, which the device guards against zero and overflow.
constexpr spv::Op kIntegerDivisions[] = {spv::OpUDiv, spv::OpSDiv, spv::OpUMod, spv::OpSRem, spv::OpSMod};

/// Divisions of floats and their remainders, which the device writes out as a series of its own for 64-bit floats.
constexpr spv::Op kFloatDivisions[] = {spv::OpFDiv, spv::OpFMod, spv::OpFRem};

/// The arithmetic, bit operations and comparisons of integers, which the device writes out as short series of its own
/// for integers of other widths than 32 bits (weight::kShortSeries).
constexpr spv::Op kIntegerArithmetic[] = {
    spv::OpSNegate,          spv::OpIAdd,           spv::OpISub,           spv::OpIMul,
    spv::OpShiftRightLogical, spv::OpShiftRightArithmetic, spv::OpShiftLeftLogical, spv::OpBitwiseOr,
    spv::OpBitwiseXor,       spv::OpBitwiseAnd,     spv::OpNot,            spv::OpIEqual,
    spv::OpINotEqual,        spv::OpUGreaterThan,   spv::OpSGreaterThan,   spv::OpUGreaterThanEqual,
    spv::OpSGreaterThanEqual, spv::OpULessThan,     spv::OpSLessThan,      spv::OpULessThanEqual,
    spv::OpSLessThanEqual};

/// What ends a function's code at once, which weighs as a branch where it lies inside another.
constexpr spv::Op kExits[] = {spv::OpReturn,         spv::OpReturnValue,          spv::OpKill,
                              spv::OpTerminateInvocation, spv::OpIgnoreIntersectionKHR, spv::OpTerminateRayKHR,
                              spv::OpDemoteToHelperInvocation};

/// The functions of GLSL's set that the device writes out as a short series of its own for each component that they
/// make (weight::kShortSeries).
constexpr GLSLstd450 kShortSeriesFunctions[] = {GLSLstd450Ldexp, GLSLstd450Frexp, GLSLstd450FrexpStruct,
                                                GLSLstd450Modf,  GLSLstd450ModfStruct};

/// What reads a variable, or reaches into one: the name of a variable in the source, which weighs once.
constexpr spv::Op kNames[] = {spv::OpAccessChain, spv::OpInBoundsAccessChain};
/// Steps into a value, and loads and copies on the way to a store.
constexpr spv::Op kSteps[] = {spv::OpCompositeExtract, spv::OpVectorShuffle, spv::OpVectorExtractDynamic,
                              spv::OpLoad, spv::OpCopyObject, spv::OpCopyLogical};

/// The comparisons of floats, and the tests of what a float holds.
constexpr bool IsFloatComparison(spv::Op op) {
  return (op >= spv::OpIsNan && op <= spv::OpLessOrGreater) ||
         (op >= spv::OpFOrdEqual && op <= spv::OpFUnordGreaterThanEqual);
}
/// What the device computes of 16-bit floats a long way round (weight::kHalfFunction): their comparisons and remainders,
/// besides the built-in functions of GLSL's set.
constexpr bool IsHalfComparison(spv::Op op) { return IsFloatComparison(op) || op == spv::OpFRem || op == spv::OpFMod; }
/// The arithmetic of floats, which the device rounds to a 16-bit float again where it makes one
/// (weight::kHalfArithmetic).
constexpr spv::Op kFloatArithmetic[] = {spv::OpFNegate,           spv::OpFAdd,           spv::OpFSub,
                                        spv::OpFMul,              spv::OpFDiv,           spv::OpVectorTimesScalar,
                                        spv::OpMatrixTimesScalar, spv::OpVectorTimesMatrix, spv::OpMatrixTimesVector,
                                        spv::OpMatrixTimesMatrix, spv::OpOuterProduct,   spv::OpDot};


/// How the weighing takes an instruction, by its opcode.
enum class OpKind : uint8_t { Plain, Exit, Name, Step, BuiltIn, Division, Image };

/// Of the opcodes below this, which hold all of the tables' but a few exits, by a table of their own: the weighing
/// asks of every instruction.
constexpr size_t kCoreOps = 512;
constexpr auto kCoreKinds = [] {
  std::array<OpKind, kCoreOps> kinds{};
  const auto mark = [&](std::span<const spv::Op> ops, OpKind kind) {
    for (const spv::Op op : ops) {
      if (static_cast<size_t>(op) < kCoreOps) kinds[op] = kind;
    }
  };
  mark(kExits, OpKind::Exit);
  mark(kNames, OpKind::Name);
  mark(kSteps, OpKind::Step);
  mark(kBuiltIns, OpKind::BuiltIn);
  mark(kIntegerDivisions, OpKind::Division);
  for (size_t op = 0; op < kCoreOps; ++op) {
    if (IsImageAccess(static_cast<spv::Op>(op))) kinds[op] = OpKind::Image;
  }
  return kinds;
}();

constexpr bool AreCore(std::span<const spv::Op> ops) {
  return std::ranges::all_of(ops, [](spv::Op op) { return static_cast<size_t>(op) < kCoreOps; });
}
static_assert(AreCore(kNames) && AreCore(kSteps) && AreCore(kBuiltIns) && AreCore(kIntegerDivisions));

/// A list of core opcodes as a table by opcode: the weighing asks several of every instruction. An opcode of the list
/// past the table would not compile.
using CoreSet = std::array<bool, kCoreOps>;
template <size_t N>
constexpr CoreSet MakeCoreSet(const spv::Op (&ops)[N]) {
  CoreSet set{};
  for (const spv::Op op : ops) set[op] = true;
  return set;
}
constexpr CoreSet kShortSeriesSet = MakeCoreSet(kShortSeriesOps);
constexpr CoreSet kIntegerArithmeticSet = MakeCoreSet(kIntegerArithmetic);
constexpr CoreSet kFloatArithmeticSet = MakeCoreSet(kFloatArithmetic);
constexpr CoreSet kFloatDivisionSet = MakeCoreSet(kFloatDivisions);

bool IsIn(const CoreSet& set, spv::Op op) { return static_cast<size_t>(op) < kCoreOps && set[op]; }

OpKind KindOf(spv::Op op) {
  if (static_cast<size_t>(op) < kCoreOps) return kCoreKinds[op];
  return IsAmong(kExits, op) ? OpKind::Exit : IsImageAccess(op) ? OpKind::Image : OpKind::Plain;
}

/// The widths of a 16-bit float, of a plain integer or float and of a 64-bit one.
constexpr uint32_t kHalfWidth = 16, kWordWidth = 32, kLongWidth = 64;

class Weigher {
 public:
  /// Of `module` where it is given, which the host read from `words`; of the words alone otherwise.
  Weigher(std::span<const uint32_t> words, const ParsedModule* module, const CodeCostLimits& limits)
      : m_words(words), m_module(module), m_limits(limits) {}

  std::optional<SpirvCostExcess> Run();
  uint64_t Steps() const { return m_budget.Taken(); }

 private:
  bool Read();
  void Take(spv::Op op, Operands operands, ResultAndType defines);
  void Declare(spv::Op op, Operands operands);
  void DeclareType(spv::Op op, Operands operands);
  void Place(spv::Op op, Operands operands, uint32_t result);
  void NoteUses(spv::Op op, Operands operands);
  uint64_t WeighRun(spv::Op op, Operands operands, uint32_t result);

  Id& At(uint32_t id) { return id < m_bound ? m_ids[id] : OutOfBounds(); }
  /// Apart from At, which stays small enough to be written out where it is called.
  [[gnu::noinline]] Id& OutOfBounds() { return m_outOfBounds = Id{}; }
  const Id& TypeOf(uint32_t value) { return At(At(value).type); }
  uint64_t ArrayComponentsOf(uint32_t type) {
    const Id& found = At(type);
    return found.inArrays > m_limits.arrayComponents ? 0 : found.inArrays;
  }
  uint64_t StructureMembersOf(uint32_t type) { return At(type).isStruct ? At(type).members : 0; }
  /// The components of a value of this type: a structure's, as `modf` and a product with its high half make, those of
  /// all its members.
  uint64_t ComponentsOf(uint32_t type) { return At(type).isStruct ? At(type).all : At(type).scalars; }
  uint64_t WeighAggregate(uint32_t type) {
    return SaturatingAdd(SaturatingMultiply(ArrayComponentsOf(type), weight::kArrayComponent),
                         WeighStructureMoved(StructureMembersOf(type)));
  }

  uint64_t WeighPlainly(const Instruction& instruction, uint64_t nesting, uint64_t& branches);
  uint64_t WeighOperation(spv::Op op, Operands operands);
  uint64_t WeighExtended(Operands operands);

  bool Step(uint64_t count = 1) { return m_budget.Take(count); }
  bool FindBlocks(Function& function);
  bool FindDominators(Function& function);
  bool FindConstructs(Function& function);
  bool IsInside(const Function& function, uint32_t block, uint32_t header) {
    return spirv_code::IsInside(function, block, header, m_budget);
  }
  void WeighOwnCode(Function& function);
  std::optional<SpirvCostExcess> WeighCalls(uint32_t entry);
  std::optional<SpirvCostExcess> Blame(uint32_t entry);
  std::optional<SpirvCostExcess> BlameNesting(const Function& entry);

  Function* FunctionOf(uint32_t id) {
    const uint32_t index = At(id).index;
    return At(id).definedBy == spv::OpFunction && index < m_functions.size() ? &m_functions[index] : nullptr;
  }
  /// The name that the last OpName of the id gives it.
  std::string Name(uint32_t id) const {
    const auto named = std::ranges::find(m_names.rbegin(), m_names.rend(), id, &std::pair<uint32_t, Operands>::first);
    const std::string name = SpirvModule::DecodeString(named == m_names.rend() ? Operands() : named->second);
    return name.substr(0, name.find('('));
  }

  std::span<const uint32_t> m_words;
  const ParsedModule* m_module;
  const CodeCostLimits& m_limits;
  std::vector<Id> m_ids;
  /// Of m_ids, which At asks for every id that the weighing reads: their size() divides by the size of a record.
  size_t m_bound = 0;
  Id m_outOfBounds;
  std::vector<Function> m_functions;
  std::vector<Instruction> m_code;  // of every function, in order
  std::vector<uint32_t> m_entryPoints;
  /// Each OpName of an id within the bound, in order, which a refusal alone reads: kept apart from the ids, whose
  /// records are copied for every id of the module.
  std::vector<std::pair<uint32_t, Operands>> m_names;
  std::vector<uint32_t> m_privates;
  /// By id, as many as m_ids: whether a variable of a function defines it, which NoteUses asks of every operand of the
  /// code.
  std::vector<uint8_t> m_isFunctionVariable;  // bytes, which are read faster than packed bits
  /// Working room of the walks over one function's blocks, which every function takes in turn.
  struct BlockWalk {
    std::vector<uint32_t> postOrder;
    std::vector<std::pair<uint32_t, uint32_t>> path;  // block, next successor
    std::vector<bool> seen;
    std::vector<uint32_t> order;
    std::vector<uint32_t> headers;
  } m_walk;
  uint32_t m_glslInstructions = kNone;
  StepBudget m_budget;
};

// Every call of the weighing's first pass is written out in it: it runs for every instruction of a client's stage.
[[gnu::flatten]] bool Weigher::Read() {
  constexpr size_t kIdBoundWord = 3;
  // Each id takes words to define: a bound past the words would only set room aside for ids that do not exist.
  if (m_words.size() <= kIdBoundWord) return false;
  // Copies of one record, which the processor writes faster than it builds each anew.
  m_ids.assign(std::min<size_t>(m_words[kIdBoundWord], m_words.size()), Id{});
  m_bound = m_ids.size();
  m_isFunctionVariable.resize(m_ids.size());
  // Most instructions of a module are its functions', of four words or more.
  constexpr size_t kWordsPerInstruction = 4;
  m_code.reserve(m_words.size() / kWordsPerInstruction);
  // An OpName takes three words at the least: the opcode, the target and a word of its name.
  constexpr size_t kWordsPerName = 3;
  m_names.reserve(m_words.size() / kWordsPerName);
  bool isRead = true;
  if (m_module) {
    // Read by the grammar already, which tells each instruction's result and type.
    for (const ParsedModule::Instruction& instruction : m_module->Instructions()) {
      Take(static_cast<spv::Op>(instruction.op), instruction.Operands(),
           {.hasResult = instruction.result != 0, .hasType = instruction.type != 0});
    }
  } else {
    isRead = SpirvModule::ForEachInstruction(
        m_words, [&](spv::Op op, Operands operands) { Take(op, operands, FindResultAndType(op)); });
  }
  for (size_t index = 0; index < m_functions.size(); ++index) {
    const size_t end = index + 1 < m_functions.size() ? m_functions[index + 1].firstInstruction : m_code.size();
    Function& function = m_functions[index];
    function.code = std::span(m_code).subspan(function.firstInstruction, end - function.firstInstruction);
  }
  return isRead;
}

void Weigher::Take(spv::Op op, Operands operands, ResultAndType defines) {
  const auto [hasResult, hasType] = defines;
  Step();
  const auto operand = [&](size_t index) { return index < operands.size() ? operands[index] : 0; };
  const uint32_t result = operand(hasType ? 1 : 0);  // where it has one
  if (hasResult) {
    Id& defined = At(result);
    defined.definedBy = op;
    if (hasType) defined.type = operand(0);
  }
  Declare(op, operands);
  if (hasResult && result < m_bound) {
    constexpr size_t kStorage = 2;
    m_isFunctionVariable[result] = op == spv::OpVariable && operand(kStorage) == spv::StorageClassFunction;
  }
  Place(op, operands, hasResult && hasType ? result : 0);
}

void Weigher::Declare(spv::Op op, Operands operands) {
  const auto operand = [&](size_t index) { return index < operands.size() ? operands[index] : 0; };
  switch (op) {
    case spv::OpName:
      if (!operands.empty() && operands[0] < m_bound) m_names.emplace_back(operands[0], operands.subspan(1));
      return;
    case spv::OpEntryPoint: m_entryPoints.push_back(operand(1)); return;
    case spv::OpExtInstImport:
      if (operands.size() > 1 && SpirvModule::DecodeString(operands.subspan(1)) == "GLSL.std.450") {
        m_glslInstructions = operand(0);
      }
      return;
    case spv::OpConstant: {
      Id& constant = At(operand(1));
      constant.isConstant = true;
      constant.value = operand(2) | (operands.size() > 3 ? uint64_t{operands[3]} << 32 : 0);
      return;
    }
    case spv::OpConstantComposite: At(operand(1)).isConstantComposite = true; return;
    case spv::OpVariable:
      At(operand(1)).storage = operand(2);
      if (m_functions.empty() && operand(2) == spv::StorageClassPrivate) m_privates.push_back(operand(1));
      return;
    default: DeclareType(op, operands);
  }
}

void Weigher::DeclareType(spv::Op op, Operands operands) {
  if (operands.empty()) return;
  Id& type = At(operands[0]);
  const auto component = [&](size_t index) -> const Id& { return At(index < operands.size() ? operands[index] : 0); };
  switch (op) {
    case spv::OpTypeBool: type.all = 1; return;
    case spv::OpTypeInt:
    case spv::OpTypeFloat:
      type.all = 1;
      type.width = operands.size() > 1 ? operands[1] : 0;
      type.isSigned = op == spv::OpTypeInt && operands.size() > 2 && operands[2] != 0;
      type.isFloat = op == spv::OpTypeFloat;
      return;
    case spv::OpTypeVector:
      type.scalars = operands.size() > 2 ? operands[2] : 1;
      type.width = component(1).width;
      type.isFloat = component(1).isFloat;
      type.all = type.scalars;
      return;
    case spv::OpTypeMatrix:
      type.columns = operands.size() > 2 ? operands[2] : 1;
      type.width = component(1).width;
      type.isFloat = component(1).isFloat;
      type.scalars = SaturatingMultiply(component(1).scalars, type.columns);
      type.all = type.scalars;
      return;
    case spv::OpTypePointer: type.pointee = operands.size() > 2 ? operands[2] : 0; return;
    case spv::OpTypeArray: {
      const Id& element = component(1);
      const Id& length = component(2);
      const uint64_t copies = length.isConstant ? length.value : 0;
      type.all = SaturatingMultiply(element.all, copies);
      type.inArrays = type.all;
      type.members = SaturatingMultiply(element.members, copies);
      return;
    }
    case spv::OpTypeRuntimeArray: type.all = 0; return;
    case spv::OpTypeStruct:
      type.isStruct = true;
      type.members = 0;
      for (size_t member = 1; member < operands.size(); ++member) {
        const Id& part = component(member);
        type.all = SaturatingAdd(type.all, part.all);
        type.inArrays = SaturatingAdd(type.inArrays, part.inArrays);
        type.members = SaturatingAdd(type.members, part.members);
      }
      return;
    default: return;
  }
}

/// Puts the instructions of functions in their functions, and notes how their variables are used.
void Weigher::Place(spv::Op op, Operands operands, uint32_t result) {
  if (op == spv::OpFunction) {
    const uint32_t id = operands.size() > 1 ? operands[1] : 0;
    At(id).index = static_cast<uint32_t>(m_functions.size());
    m_functions.push_back({.id = id, .firstInstruction = m_code.size()});
    return;
  }
  if (m_functions.empty() || op == spv::OpFunctionEnd || op == spv::OpLine || op == spv::OpNoLine) return;
  Function& function = m_functions.back();
  Instruction& instruction = m_code.emplace_back(Instruction{.op = op, .result = result, .operands = operands});
  instruction.plain = SaturatingAdd(WeighPlainly(instruction, 0, instruction.branches), WeighRun(op, operands, result));
  function.plainCost = SaturatingAdd(function.plainCost, instruction.plain);
  NoteUses(op, operands);
}

/// Follows the runs of integer arithmetic through values and the variables that hold them, and weighs an operation of
/// one for its place in it (weight::kFoldedRun).
uint64_t Weigher::WeighRun(spv::Op op, Operands operands, uint32_t result) {
  constexpr size_t kStorePointer = 0, kStoredValue = 1, kFirstOperand = 2;
  if (op == spv::OpStore && operands.size() > kStoredValue) {
    At(operands[kStorePointer]).run = At(operands[kStoredValue]).run;
    return 0;
  }
  if (result == 0) return 0;
  uint64_t run = 0;
  for (size_t index = kFirstOperand; index < operands.size(); ++index) run = std::max(run, At(operands[index]).run);
  const bool isInteger = IsIn(kIntegerArithmeticSet, op) && operands.size() > kFirstOperand &&
                         !TypeOf(operands[kFirstOperand]).isFloat;
  if (isInteger) run = SaturatingAdd(run, 1);
  At(result).run = run;
  // The device folds each component apart: a run of `ivec4`s is four runs.
  return isInteger ? SaturatingMultiply(run / weight::kFoldedRun, ComponentsOf(operands[0])) : 0;
}

/// A variable of a function counts a loop only where nothing but loads and stores reach it: a pointer to it passed to a
/// call, stepped into or written through by an extended instruction could change it anywhere. Any word equal to its id
/// counts, which can only take a counter for no counter.
void Weigher::NoteUses(spv::Op op, Operands operands) {
  constexpr size_t kLoadPointer = 2, kStorePointer = 0, kDefinition = 1, kNoOperand = ~size_t{0};
  // Loads and stores reach it through their pointer, and a variable defines its result.
  const size_t reaching = op == spv::OpLoad       ? kLoadPointer
                          : op == spv::OpStore    ? kStorePointer
                          : op == spv::OpVariable ? kDefinition
                                                  : kNoOperand;
  for (size_t index = 0; index < operands.size(); ++index) {
    const uint32_t used = operands[index];
    if (index != reaching && used < m_bound && m_isFunctionVariable[used]) m_ids[used].escapes = true;
  }
}

/// Splits a function's code into blocks, and links them.
bool Weigher::FindBlocks(Function& function) {
  const std::span<const Instruction> code = function.code;
  for (uint32_t at = 0; at < code.size(); ++at) {
    const Instruction& instruction = code[at];
    if (instruction.op == spv::OpLabel) {
      if (instruction.operands.empty()) return false;
      At(instruction.operands[0]).index = static_cast<uint32_t>(function.blocks.size());
      function.blocks.push_back({.label = instruction.operands[0], .first = at, .end = at});
    }
    if (!function.blocks.empty()) function.blocks.back().end = at + 1;
  }
  const auto blockOf = [&](uint32_t label) {
    const Id& id = At(label);
    return id.definedBy == spv::OpLabel && id.index < function.blocks.size() ? id.index : kNone;
  };
  for (uint32_t index = 0; index < function.blocks.size(); ++index) {
    Block& block = function.blocks[index];
    // A block ends with its merge, where it heads a construct, and its branch.
    constexpr uint32_t kEndingInstructions = 2;
    const uint32_t ending = block.end - block.first > kEndingInstructions ? block.end - kEndingInstructions : block.first;
    for (uint32_t at = ending; at < block.end; ++at) {
      const Instruction& instruction = code[at];
      const Operands operands = instruction.operands;
      const auto link = [&](uint32_t target) {
        const uint32_t successor = blockOf(target);
        if (successor == kNone) return;
        block.successors.push_back(successor);
        function.blocks[successor].predecessors.push_back(index);
      };
      switch (instruction.op) {
        case spv::OpBranch:
          if (!operands.empty()) link(operands[0]);
          break;
        case spv::OpBranchConditional:  // condition, then, else, weights
          if (operands.size() >= 3) {
            link(operands[1]);
            link(operands[2]);
          }
          break;
        case spv::OpSwitch:  // selector, default, then literal and label pairs
          if (operands.size() >= 2) link(operands[1]);
          for (size_t pair = 3; pair < operands.size(); pair += 2) link(operands[pair]);
          if (!Step(operands.size())) return false;
          break;
        case spv::OpSelectionMerge:
        case spv::OpLoopMerge:
          block.merge = instruction.op;
          block.mergeBlock = blockOf(operands.empty() ? 0 : operands[0]);
          block.continueBlock = instruction.op == spv::OpLoopMerge && operands.size() > 1 ? blockOf(operands[1]) : kNone;
          if (block.mergeBlock != kNone && function.blocks[block.mergeBlock].mergeOf == kNone) {
            function.blocks[block.mergeBlock].mergeOf = index;
          }
          break;
        default: break;
      }
    }
  }
  return true;
}

/// The dominators of each block that the entry reaches, in passes over the blocks in reverse post-order.
bool Weigher::FindDominators(Function& function) {
  std::vector<Block>& blocks = function.blocks;
  if (blocks.empty()) return true;
  // Post-order, without recursion.
  std::vector<uint32_t>& postOrder = m_walk.postOrder;
  std::vector<std::pair<uint32_t, uint32_t>>& path = m_walk.path;
  std::vector<bool>& seen = m_walk.seen;
  postOrder.clear();
  path.assign(1, {0, 0});
  seen.assign(blocks.size(), false);
  seen[0] = true;
  while (!path.empty()) {
    auto& [block, next] = path.back();
    if (!Step()) return false;
    if (next < blocks[block].successors.size()) {
      const uint32_t successor = blocks[block].successors[next++];
      if (!seen[successor]) {
        seen[successor] = true;
        path.push_back({successor, 0});
      }
      continue;
    }
    postOrder.push_back(block);
    path.pop_back();
  }
  std::vector<uint32_t>& order = m_walk.order;
  order.assign(postOrder.rbegin(), postOrder.rend());
  for (uint32_t at = 0; at < order.size(); ++at) blocks[order[at]].order = at;
  function.blocks[0].dominator = 0;
  const auto intersect = [&](uint32_t a, uint32_t b) {
    while (a != b) {
      while (blocks[a].order > blocks[b].order && Step()) a = blocks[a].dominator;
      while (blocks[b].order > blocks[a].order && Step()) b = blocks[b].dominator;
      if (m_budget.IsSpent()) return a;
    }
    return a;
  };
  for (uint32_t pass = 0;; ++pass) {
    if (pass == kDominatorPasses) return false;
    bool changed = false;
    for (size_t at = 1; at < order.size(); ++at) {
      Block& block = blocks[order[at]];
      uint32_t dominator = kNone;
      for (const uint32_t predecessor : block.predecessors) {
        if (blocks[predecessor].dominator == kNone) continue;
        dominator = dominator == kNone ? predecessor : intersect(predecessor, dominator);
      }
      if (!Step(1 + block.predecessors.size())) return false;
      if (dominator != block.dominator) {
        block.dominator = dominator;
        changed = true;
      }
    }
    if (!changed) return true;
  }
}

/// The innermost construct that holds each block: that of the header that dominates it nearest, unless it lies past
/// that header's merge; and of each header, how deep its constructs nest and how often its blocks run.
bool Weigher::FindConstructs(Function& function) {
  std::vector<Block>& blocks = function.blocks;
  if (blocks.empty()) return true;
  std::vector<uint32_t>& order = m_walk.order;
  order.assign(blocks.size(), kNone);
  for (uint32_t index = 0; index < blocks.size(); ++index) {
    if (blocks[index].order != kNone) order[blocks[index].order] = index;
  }
  std::vector<uint32_t>& headers = m_walk.headers;
  headers.clear();
  for (const uint32_t index : order) {
    if (index == kNone || index == 0) continue;
    Block& block = blocks[index];
    const Block& dominator = blocks[block.dominator];
    uint32_t inner = dominator.merge != spv::OpNop ? block.dominator : dominator.inner;
    if (block.mergeOf != kNone && IsInside(function, inner, block.mergeOf)) {
      // Past the merge of its header, and of every construct inside it.
      while (inner != block.mergeOf && Step()) inner = blocks[inner].inner;
      inner = blocks[inner].inner;
    }
    block.inner = inner;
    if (block.merge != spv::OpNop) headers.push_back(index);
    if (!Step()) return false;
  }
  if (blocks[0].merge != spv::OpNop) headers.insert(headers.begin(), 0);
  // Headers in reverse post-order, each after those that hold it.
  for (const uint32_t index : headers) {
    Block& header = blocks[index];
    const bool isOuter = header.inner == kNone;
    header.depth = isOuter ? 1 : SaturatingAdd(blocks[header.inner].depth, 1);
    header.times = isOuter ? 1 : blocks[header.inner].times;
    if (header.merge == spv::OpLoopMerge) header.times = SaturatingMultiply(header.times, ReadLoopTrips(function, index, m_ids, m_budget));
    function.ownNesting = std::max(function.ownNesting, header.depth);
    if (!Step()) return false;
  }
  return true;
}

uint64_t Weigher::WeighExtended(Operands operands) {
  // Type, result, set, instruction, operands.
  constexpr size_t kInstructionAt = 3, kFirstOperand = 4;
  if (operands.size() <= kInstructionAt || operands[2] != m_glslInstructions) return weight::kExpensive;
  const uint64_t scalars = TypeOf(operands[1]).scalars;
  const uint32_t instruction = operands[kInstructionAt];
  const auto order = [&] {
    return operands.size() > kFirstOperand ? uint64_t{TypeOf(operands[kFirstOperand]).columns} : 1;
  };
  if (instruction >= GLSLstd450Sin && instruction <= GLSLstd450Pow) return SaturatingMultiply(weight::kLongSeries, scalars);
  if (instruction >= GLSLstd450Radians && instruction <= GLSLstd450InverseSqrt)
    return SaturatingMultiply(weight::kExpensive, scalars);
  const uint64_t packed = operands.size() > kFirstOperand ? TypeOf(operands[kFirstOperand]).scalars : 1;
  if (instruction == GLSLstd450PackHalf2x16) return SaturatingMultiply(weight::kConversionToHalf, packed);
  if (instruction >= GLSLstd450PackSnorm4x8 && instruction <= GLSLstd450PackUnorm2x16)
    return SaturatingMultiply(weight::kPackedComponent, packed);
  if (instruction >= GLSLstd450UnpackSnorm2x16 && instruction <= GLSLstd450UnpackUnorm4x8)
    return SaturatingMultiply(weight::kPackedComponent, scalars);
  const Id& argument = TypeOf(operands.size() > kFirstOperand ? operands[kFirstOperand] : 0);
  const Id& made = At(operands[0]);
  const bool isOfHalves =
      (made.isFloat && made.width == kHalfWidth) || (argument.isFloat && argument.width == kHalfWidth);
  if (isOfHalves)
    return SaturatingMultiply(weight::kHalfFunction, std::max(scalars, argument.scalars));
  const bool isOfDoubles =
      (made.isFloat && made.width == kLongWidth) || (argument.isFloat && argument.width == kLongWidth);
  // Those of integers narrower or wider than 32 bits, as of 16-bit or 64-bit floats.
  const bool isOfOtherIntegers = !made.isFloat && !argument.isFloat && argument.width != 0 && argument.width != kWordWidth;
  if (isOfDoubles || isOfOtherIntegers)
    return SaturatingMultiply(weight::kDoubleFunction, std::max(scalars, argument.scalars));
  if (instruction >= GLSLstd450FindILsb && instruction <= GLSLstd450FindUMsb)
    return SaturatingMultiply(weight::kExpensive, scalars);
  if (IsAmong(kShortSeriesFunctions, static_cast<GLSLstd450>(instruction)))
    return SaturatingMultiply(weight::kShortSeries, ComponentsOf(operands[0]));
  if (instruction == GLSLstd450Length || instruction == GLSLstd450Distance || instruction == GLSLstd450Normalize ||
      instruction == GLSLstd450Refract) {
    return SaturatingAdd(weight::kExpensive, SaturatingMultiply(weight::kBuiltIn, scalars));
  }
  if (instruction == GLSLstd450MatrixInverse) return weight::kInverse * order() * order() * order();
  if (instruction == GLSLstd450Determinant) return weight::kNode * order() * order() * order();
  return SaturatingMultiply(weight::kBuiltIn, scalars);
}

/// What an operation that makes a value weighs, once.
uint64_t Weigher::WeighOperation(spv::Op op, Operands operands) {
  const uint64_t scalars = operands.empty() ? 1 : At(operands[0]).scalars;
  const auto operandType = [&](size_t index) -> const Id& { return TypeOf(index < operands.size() ? operands[index] : 0); };
  const OpKind kind = KindOf(op);
  if (kind == OpKind::Image) return SamplesByGradients(op, operands) ? weight::kSampleByGradients : weight::kExpensive;
  if (op == spv::OpExtInst) return WeighExtended(operands);
  if (IsIn(kShortSeriesSet, op)) return SaturatingMultiply(weight::kShortSeries, ComponentsOf(operands[0]));
  if (op == spv::OpConvertFToU || op == spv::OpConvertFToS)
    return SaturatingMultiply(weight::kConversionToInteger, scalars);
  if (IsIn(kIntegerArithmeticSet, op) && operands.size() > 2 && !operandType(2).isFloat &&
      operandType(2).width != kWordWidth) {
    return SaturatingMultiply(weight::kShortSeries, std::max(scalars, operandType(2).scalars));
  }
  if (op == spv::OpFConvert && !operands.empty() && At(operands[0]).width == kHalfWidth)
    return SaturatingMultiply(weight::kConversionToHalf, scalars);
  if (IsHalfComparison(op) && operands.size() > 2 && operandType(2).isFloat && operandType(2).width == kHalfWidth)
    return SaturatingMultiply(weight::kHalfFunction, scalars);
  // Comparisons of 64-bit floats, and those floats made floats of 32 bits.
  const bool isOfDoubles = operands.size() > 2 && operandType(2).isFloat && operandType(2).width == kLongWidth;
  if (isOfDoubles && (IsFloatComparison(op) || op == spv::OpFConvert))
    return SaturatingMultiply(weight::kShortSeries, std::max(scalars, operandType(2).scalars));
  if (IsIn(kFloatArithmeticSet, op) && operands.size() > 2 && operandType(2).isFloat &&
      operandType(2).width == kHalfWidth) {
    return SaturatingMultiply(weight::kHalfArithmetic, std::max(scalars, operandType(2).scalars));
  }
  if (IsIn(kFloatDivisionSet, op) && !operands.empty() && At(operands[0]).isFloat &&
      At(operands[0]).width == kLongWidth) {
    return SaturatingMultiply(weight::kDoubleFunction, scalars);
  }
  if (op == spv::OpFMod || op == spv::OpFRem || op == spv::OpBitReverse || op == spv::OpBitCount)
    return SaturatingMultiply(weight::kExpensive, scalars);
  if (op == spv::OpDot && operandType(2).isFloat && operandType(2).width == kLongWidth)
    return SaturatingMultiply(weight::kDoubleFunction, operandType(2).scalars);
  if (kind == OpKind::Division && operands.size() > 3 && !At(operands[3]).isConstant &&
      At(operands[3]).definedBy != spv::OpConstantComposite) {
    const bool isOf32Bits = At(operands[0]).width == kWordWidth;
    return SaturatingMultiply(isOf32Bits ? weight::kExpensive : weight::kLongDivision, scalars);
  }
  const uint64_t plain = SaturatingMultiply(kind == OpKind::BuiltIn ? weight::kBuiltIn : weight::kNode, scalars);
  // A product one multiply-add of four components for each row of the one with each column of the other.
  const uint64_t multiplyAdd = At(operands.empty() ? 0 : operands[0]).width == kLongWidth ? weight::kDoubleProduct
                                                                                            : weight::kNode;
  const auto product = [&](uint64_t rows, uint64_t columns, uint64_t others) {
    return SaturatingMultiply(SaturatingMultiply(multiplyAdd, rows), SaturatingMultiply(columns, others)) / 2;
  };
  const Id& first = operandType(2);
  const Id& second = operandType(3);
  const auto rowsOf = [](const Id& matrix) { return matrix.columns ? matrix.scalars / matrix.columns : 1; };
  switch (op) {
    case spv::OpMatrixTimesMatrix: return std::max(plain, product(rowsOf(first), first.columns, second.columns));
    case spv::OpMatrixTimesVector: return std::max(plain, product(rowsOf(first), first.columns, 1));
    case spv::OpVectorTimesMatrix: return std::max(plain, product(rowsOf(second), second.columns, 1));
    default: return plain;
  }
}

/// What one instruction weighs each time that it runs, its calls but for their arguments left out; adds the branches
/// that it makes to `branches`.
uint64_t Weigher::WeighPlainly(const Instruction& instruction, uint64_t nesting, uint64_t& branches) {
  const spv::Op op = instruction.op;
  const Operands operands = instruction.operands;
  const uint64_t branch = SaturatingAdd(weight::kBranch, WeighNesting(nesting));
  switch (op) {
    case spv::OpLabel:
    case spv::OpSelectionMerge:
    case spv::OpNop:
    case spv::OpFunctionParameter:  // as a variable, once
    case spv::OpVariable: return 0;
    case spv::OpLoopMerge:
    case spv::OpBranchConditional: ++branches; return branch;
    case spv::OpSwitch: {
      const uint64_t targets = operands.size() < 2 ? 1 : 1 + (operands.size() - 2) / 2;
      branches = SaturatingAdd(branches, targets);
      return SaturatingMultiply(branch, targets);
    }
    case spv::OpBranch:
    case spv::OpUnreachable: return weight::kNode;
    case spv::OpStore:  // pointer, value
      return SaturatingAdd(weight::kNode, operands.size() > 1 ? WeighAggregate(At(operands[1]).type) : 0);
    case spv::OpCopyMemory:  // target, source
      return SaturatingAdd(weight::kNode, operands.empty() ? 0 : WeighAggregate(TypeOf(operands[0]).pointee));
    default: break;
  }
  const OpKind kind = KindOf(op);
  if (kind == OpKind::Exit) {
    // One that ends the function where it stands outside every branch is where its code would end anyway.
    if (nesting == 0) return weight::kNode;
    ++branches;
    return branch;
  }
  if (instruction.result == 0) return weight::kNode;
  // A name, or a step into an aggregate or a vector, weighs once, however many components it reaches; an aggregate
  // loaded or copied weighs where it is stored.
  if (kind == OpKind::Name || kind == OpKind::Step) return weight::kNode;
  const uint64_t own = op == spv::OpFunctionCall ? SaturatingMultiply(weight::kNode, At(operands[0]).scalars)
                                                 : WeighOperation(op, operands);
  // A value of an array or a structure made, chosen or loaded whole.
  return SaturatingAdd(own, WeighAggregate(operands[0]));
}

/// Whether the instruction is a test that leaves the loop that holds its block at its own level, or heads: the loop
/// weighs as the branch.
bool IsLoopTest(const Function& function, uint32_t block, const Instruction& instruction) {
  if (instruction.op != spv::OpBranchConditional || instruction.operands.size() < 3) return false;
  const std::vector<Block>& blocks = function.blocks;
  const uint32_t header = blocks[block].merge == spv::OpLoopMerge ? block : blocks[block].inner;
  if (header == kNone || blocks[header].merge != spv::OpLoopMerge || blocks[header].mergeBlock == kNone) return false;
  const uint32_t merge = blocks[blocks[header].mergeBlock].label;
  return instruction.operands[1] == merge || instruction.operands[2] == merge;
}

/// Whether the instruction leaves the switch that holds its block: each of its cases ends so but the last.
bool IsBreakOfSwitch(const Function& function, uint32_t block, const Instruction& instruction) {
  const std::vector<Block>& blocks = function.blocks;
  const uint32_t header = blocks[block].inner;
  if (instruction.op != spv::OpBranch || instruction.operands.empty() || header == kNone) return false;
  const Block& construct = blocks[header];
  return construct.mergeBlock != kNone && instruction.operands[0] == blocks[construct.mergeBlock].label &&
         function.code[construct.end - 1].op == spv::OpSwitch;
}

void Weigher::WeighOwnCode(Function& function) {
  for (const Instruction& instruction : function.code) {
    if (instruction.op == spv::OpFunctionParameter) function.ownCost = SaturatingAdd(function.ownCost, weight::kLocal);
  }
  std::vector<Block>& blocks = function.blocks;
  for (uint32_t index = 0; index < blocks.size(); ++index) {
    const Block& block = blocks[index];
    const bool isReached = block.order != kNone;
    const Block* inner = isReached && block.inner != kNone ? &blocks[block.inner] : nullptr;
    uint64_t nesting = inner ? inner->depth : 0;
    uint64_t times = inner ? inner->times : 1;
    for (uint32_t at = block.first; at < block.end; ++at) {
      const Instruction& instruction = function.code[at];
      if (instruction.op == spv::OpLoopMerge && isReached) {
        // The rest of a loop's header runs each time round.
        const uint64_t once = SaturatingAdd(instruction.plain, WeighNesting(nesting));
        function.ownCost = SaturatingAdd(function.ownCost, SaturatingMultiply(once, times));
        function.ownBranches = SaturatingAdd(function.ownBranches, times);
        nesting = block.depth;
        times = block.times;
        continue;
      }
      uint64_t branches = instruction.branches;
      uint64_t once = SaturatingAdd(instruction.plain, SaturatingMultiply(branches, WeighNesting(nesting)));
      // A test that leaves a loop is the loop's branch; a break of a switch, or an exit inside a branch, is one.
      const bool isBranch = (nesting > 0 && KindOf(instruction.op) == OpKind::Exit) || IsBreakOfSwitch(function, index, instruction);
      if (isBranch) {
        once = SaturatingAdd(weight::kBranch, WeighNesting(nesting));
        branches = 1;
      } else if (IsLoopTest(function, index, instruction)) {
        once = weight::kNode;
        branches = 0;
      }
      function.ownCost = SaturatingAdd(function.ownCost, SaturatingMultiply(once, times));
      function.ownBranches = SaturatingAdd(function.ownBranches, SaturatingMultiply(branches, times));
      const Operands operands = instruction.operands;
      // Constant arrays are made once wherever the code uses them, and variables held once.
      for (const uint32_t operand : operands) {
        if (At(operand).isConstantComposite)
          function.ownCost = SaturatingAdd(function.ownCost, SaturatingMultiply(ArrayComponentsOf(At(operand).type), weight::kArrayComponent));
      }
      if (instruction.op == spv::OpVariable && !operands.empty()) {
        const uint32_t held = At(operands[0]).pointee;
        function.ownCost = SaturatingAdd(function.ownCost, SaturatingAdd(weight::kLocal, WeighAggregate(held)));
      }
      if (instruction.op == spv::OpFunctionCall && operands.size() > 2) {
        function.calls.push_back({operands[2], nesting, times});
        function.ownCost = SaturatingAdd(function.ownCost, SaturatingMultiply(operands.size() - 3, weight::kLocal));
      }
    }
  }
}

/// Weighs `entry` and all that it calls, each function after those that it calls.
std::optional<SpirvCostExcess> Weigher::WeighCalls(uint32_t entry) {
  Function* first = FunctionOf(entry);
  if (!first) return std::nullopt;
  const auto calleeOf = [&](const Call& call) { return FunctionOf(call.callee); };
  const Function* inCycle = WeighCallsUp(*first, calleeOf, [&](Function& function) {
    Step(1 + function.calls.size());
    function.cost = function.ownCost;
    function.branches = function.ownBranches;
    function.nesting = function.ownNesting;
    for (const Call& call : function.calls) {
      const Function* callee = FunctionOf(call.callee);
      if (!callee || callee->state != Function::State::Weighed) {
        // One that the module does not define, which the allow-list refuses, or one in a cycle.
        function.cost = SaturatingAdd(function.cost, SaturatingMultiply(weight::kExpensive, call.times));
        continue;
      }
      AddCallWrittenOut(function.cost, function.branches, callee->cost, callee->branches, call.times, call.nesting);
      function.depth = std::max(function.depth, callee->depth + 1);
      function.nesting = std::max(function.nesting, SaturatingAdd(call.nesting, callee->nesting));
    }
  });
  if (inCycle) return SpirvCostExcess{SpirvCostExcess::Limit::CallCycle, 0, Name(inCycle->id)};
  if (m_budget.IsSpent()) return SpirvCostExcess{SpirvCostExcess::Limit::Tangled, 0, Name(first->id)};
  return std::nullopt;
}

/// Down the calls that bring the deepest constructs in, to the function whose own nest them past the limit.
std::optional<SpirvCostExcess> Weigher::BlameNesting(const Function& entry) {
  if (entry.nesting <= m_limits.branchNesting) return std::nullopt;
  const Function* function = &entry;
  for (uint64_t around = 0;;) {
    const Call* deepest = nullptr;
    for (const Call& call : function->calls) {
      const Function* callee = FunctionOf(call.callee);
      if (callee && callee->state == Function::State::Weighed &&
          SaturatingAdd(around, SaturatingAdd(call.nesting, callee->nesting)) > m_limits.branchNesting &&
          (!deepest || SaturatingAdd(call.nesting, callee->nesting) >
                            SaturatingAdd(deepest->nesting, FunctionOf(deepest->callee)->nesting))) {
        deepest = &call;
      }
    }
    if (!deepest || SaturatingAdd(around, function->ownNesting) > m_limits.branchNesting)
      return SpirvCostExcess{SpirvCostExcess::Limit::Nesting, 0, Name(function->id)};
    around = SaturatingAdd(around, deepest->nesting);
    function = FunctionOf(deepest->callee);
  }
}

/// Down the costliest calls from the entry point, to the last function that passes the limit, or down the deepest to
/// the first call past the depth.
std::optional<SpirvCostExcess> Weigher::Blame(uint32_t entry) {
  Function* function = FunctionOf(entry);
  if (!function) return std::nullopt;
  const auto greatest = [&](const Function& caller, auto rank) {
    Function* found = nullptr;
    for (const Call& call : caller.calls) {
      Function* callee = FunctionOf(call.callee);
      if (callee && callee->state == Function::State::Weighed && (!found || rank(*callee) > rank(*found))) found = callee;
    }
    return found;
  };
  if (function->depth > m_limits.callDepth) {
    for (uint32_t level = 1; level <= m_limits.callDepth; ++level) {
      Function* deepest = greatest(*function, [](const Function& f) { return f.depth; });
      if (!deepest) break;
      function = deepest;
    }
    return SpirvCostExcess{SpirvCostExcess::Limit::CallDepth, 0, Name(function->id)};
  }
  uint64_t globals = 0, heaviest = 0;
  uint32_t heaviestGlobal = kNone;
  for (const uint32_t variable : m_privates) {
    const uint64_t weight = WeighAggregate(At(At(variable).type).pointee);
    globals = SaturatingAdd(globals, weight);
    if (weight > heaviest) heaviestGlobal = variable;
    heaviest = std::max(heaviest, weight);
  }
  const uint64_t all = SaturatingAdd(function->cost, globals);
  if (all <= m_limits.cost) return BlameNesting(*function);
  if (globals > function->cost) return SpirvCostExcess{SpirvCostExcess::Limit::Cost, all, Name(heaviestGlobal), true};
  uint64_t cost = all;
  for (;;) {
    Function* callee = greatest(*function, [](const Function& f) { return f.cost; });
    if (!callee || callee->cost <= m_limits.cost) return SpirvCostExcess{SpirvCostExcess::Limit::Cost, cost, Name(function->id)};
    function = callee;
    cost = callee->cost;
  }
}

std::optional<SpirvCostExcess> Weigher::Run() {
  m_budget = StepBudget(SpirvCostSteps(m_words.size()));
  if (!Read()) return std::nullopt;
  // Every function's code once is the least that any entry point weighs with those that it calls, and bounds the
  // blocks and branches that the rest of the weighing goes through.
  uint64_t plain = 0;
  const Function* heaviest = nullptr;
  for (const Function& function : m_functions) {
    plain = SaturatingAdd(plain, function.plainCost);
    if (!heaviest || function.plainCost > heaviest->plainCost) heaviest = &function;
  }
  if (plain > m_limits.cost) return SpirvCostExcess{SpirvCostExcess::Limit::Cost, plain, Name(heaviest->id)};
  for (Function& function : m_functions) {
    if (!FindBlocks(function) || !FindDominators(function) || !FindConstructs(function))
      return SpirvCostExcess{SpirvCostExcess::Limit::Tangled, 0, Name(function.id)};
    WeighOwnCode(function);
  }
  for (const uint32_t entry : m_entryPoints) {
    if (std::optional<SpirvCostExcess> excess = WeighCalls(entry)) return excess;
    if (std::optional<SpirvCostExcess> excess = Blame(entry)) return excess;
  }
  return std::nullopt;
}

}  // namespace

std::optional<SpirvCostExcess> FindSpirvCostPast(std::span<const uint32_t> words, const CodeCostLimits& limits,
                                                 uint64_t* steps) {
  Weigher weigher(words, nullptr, limits);
  std::optional<SpirvCostExcess> excess = weigher.Run();
  if (steps) *steps = weigher.Steps();
  return excess;
}

std::optional<SpirvCostExcess> FindSpirvCostPast(const ParsedModule& module, const CodeCostLimits& limits) {
  return Weigher(module.Words(), &module, limits).Run();
}

}  // namespace gfx
