#include "graphics/vulkan/spirv/SpirvReader.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include <glslang/SPIRV/GLSL.std.450.h>
#include <glslang/SPIRV/spirv.hpp>

#include "graphics/vulkan/spirv/IsAmong.h"
#include "graphics/vulkan/spirv/SpirvModule.h"

namespace gfx {
namespace {

/// How an instruction's operands after its result read.
enum class Operand : uint8_t {
  End,              ///< No further operand.
  Id,               ///< One id.
  Literal,          ///< One word.
  Enumerant,        ///< One word of a vocabulary: an enumerant or a mask.
  String,           ///< Words up to and with the one that holds the terminating zero.
  OptionalId,       ///< One id, where words remain.
  OptionalLiteral,  ///< One word, where words remain.
  OptionalEnumerant,
  OptionalString,   ///< A string, where words remain.
  Ids,              ///< Ids to the end.
  Literals,         ///< Words to the end.
  IdLiteralPairs,   ///< An id and a word, to the end.
  MemoryAccess,     ///< Where words remain: a mask, an alignment if the mask says so, a scope id for each of its kinds.
  ImageOperands,    ///< Where words remain: a mask, and ids to the end.
  Number,           ///< A number as wide as the result's type: one word for each 32 bits.
  SwitchTargets,    ///< A case as wide as the selector's type and the id of its label, to the end.
  SpecOperation,    ///< An opcode, and the operands that it takes after its result.
};

/// What an instruction defines, ahead of its operands.
enum class Defines : uint8_t {
  Nothing,
  Result,         ///< A result id.
  TypedResult,    ///< A result type and a result id.
};

constexpr size_t kMostOperands = 11;  // OpTraceRayKHR's

/// The grammar of the opcodes from `first` to `last`, each an opcode of SPIR-V.
struct Grammar {
  spv::Op first;
  spv::Op last;
  Defines defines;
  std::array<Operand, kMostOperands> operands;
};

using enum Operand;
using enum spv::Op;
constexpr Defines kNothing = Defines::Nothing;
constexpr Defines kResult = Defines::Result;
constexpr Defines kTyped = Defines::TypedResult;

/// What graphics and ray-tracing stages may hold, in order of opcode. Kernel and vendor instructions are left out:
/// neither the engine nor a client stage is allowed them, and a module that holds one is not read.
constexpr Grammar kGrammar[] = {
    // Debug information, annotations, and what the module declares.
    {OpNop, OpNop, kNothing, {}},
    {OpUndef, OpUndef, kTyped, {}},
    {OpSourceContinued, OpSourceContinued, kNothing, {String}},
    {OpSource, OpSource, kNothing, {Enumerant, Literal, OptionalId, OptionalString}},
    {OpSourceExtension, OpSourceExtension, kNothing, {String}},
    {OpName, OpName, kNothing, {Id, String}},
    {OpMemberName, OpMemberName, kNothing, {Id, Literal, String}},
    {OpString, OpString, kResult, {String}},
    {OpLine, OpLine, kNothing, {Id, Literal, Literal}},
    {OpExtension, OpExtension, kNothing, {String}},
    {OpExtInstImport, OpExtInstImport, kResult, {String}},
    {OpExtInst, OpExtInst, kTyped, {Id, Literal, Ids}},
    {OpMemoryModel, OpMemoryModel, kNothing, {Enumerant, Enumerant}},
    {OpEntryPoint, OpEntryPoint, kNothing, {Enumerant, Id, String, Ids}},
    {OpExecutionMode, OpExecutionMode, kNothing, {Id, Enumerant, Literals}},
    {OpCapability, OpCapability, kNothing, {Enumerant}},
    // Types.
    {OpTypeVoid, OpTypeBool, kResult, {}},
    {OpTypeInt, OpTypeInt, kResult, {Literal, Literal}},
    {OpTypeFloat, OpTypeFloat, kResult, {Literal}},
    {OpTypeVector, OpTypeMatrix, kResult, {Id, Literal}},
    {OpTypeImage, OpTypeImage, kResult,
     {Id, Enumerant, Literal, Literal, Literal, Literal, Enumerant, OptionalEnumerant}},
    {OpTypeSampler, OpTypeSampler, kResult, {}},
    {OpTypeSampledImage, OpTypeSampledImage, kResult, {Id}},
    {OpTypeArray, OpTypeArray, kResult, {Id, Id}},
    {OpTypeRuntimeArray, OpTypeRuntimeArray, kResult, {Id}},
    {OpTypeStruct, OpTypeStruct, kResult, {Ids}},
    {OpTypePointer, OpTypePointer, kResult, {Enumerant, Id}},
    {OpTypeFunction, OpTypeFunction, kResult, {Id, Ids}},
    {OpTypeForwardPointer, OpTypeForwardPointer, kNothing, {Id, Enumerant}},
    // Constants.
    {OpConstantTrue, OpConstantFalse, kTyped, {}},
    {OpConstant, OpConstant, kTyped, {Number}},
    {OpConstantComposite, OpConstantComposite, kTyped, {Ids}},
    {OpConstantSampler, OpConstantSampler, kTyped, {Enumerant, Literal, Enumerant}},
    {OpConstantNull, OpConstantNull, kTyped, {}},
    {OpSpecConstantTrue, OpSpecConstantFalse, kTyped, {}},
    {OpSpecConstant, OpSpecConstant, kTyped, {Number}},
    {OpSpecConstantComposite, OpSpecConstantComposite, kTyped, {Ids}},
    {OpSpecConstantOp, OpSpecConstantOp, kTyped, {SpecOperation}},
    // Functions and memory.
    {OpFunction, OpFunction, kTyped, {Enumerant, Id}},
    {OpFunctionParameter, OpFunctionParameter, kTyped, {}},
    {OpFunctionEnd, OpFunctionEnd, kNothing, {}},
    {OpFunctionCall, OpFunctionCall, kTyped, {Id, Ids}},
    {OpVariable, OpVariable, kTyped, {Enumerant, OptionalId}},
    {OpImageTexelPointer, OpImageTexelPointer, kTyped, {Id, Id, Id}},
    {OpLoad, OpLoad, kTyped, {Id, MemoryAccess}},
    {OpStore, OpStore, kNothing, {Id, Id, MemoryAccess}},
    {OpCopyMemory, OpCopyMemory, kNothing, {Id, Id, MemoryAccess, MemoryAccess}},
    {OpCopyMemorySized, OpCopyMemorySized, kNothing, {Id, Id, Id, MemoryAccess, MemoryAccess}},
    {OpAccessChain, OpInBoundsAccessChain, kTyped, {Id, Ids}},
    {OpPtrAccessChain, OpPtrAccessChain, kTyped, {Id, Id, Ids}},
    {OpArrayLength, OpArrayLength, kTyped, {Id, Literal}},
    {OpInBoundsPtrAccessChain, OpInBoundsPtrAccessChain, kTyped, {Id, Id, Ids}},
    {OpDecorate, OpDecorate, kNothing, {Id, Enumerant, Literals}},
    {OpMemberDecorate, OpMemberDecorate, kNothing, {Id, Literal, Enumerant, Literals}},
    {OpDecorationGroup, OpDecorationGroup, kResult, {}},
    {OpGroupDecorate, OpGroupDecorate, kNothing, {Id, Ids}},
    {OpGroupMemberDecorate, OpGroupMemberDecorate, kNothing, {Id, IdLiteralPairs}},
    // Composites.
    {OpVectorExtractDynamic, OpVectorExtractDynamic, kTyped, {Id, Id}},
    {OpVectorInsertDynamic, OpVectorInsertDynamic, kTyped, {Id, Id, Id}},
    {OpVectorShuffle, OpVectorShuffle, kTyped, {Id, Id, Literals}},
    {OpCompositeConstruct, OpCompositeConstruct, kTyped, {Ids}},
    {OpCompositeExtract, OpCompositeExtract, kTyped, {Id, Literals}},
    {OpCompositeInsert, OpCompositeInsert, kTyped, {Id, Id, Literals}},
    {OpCopyObject, OpTranspose, kTyped, {Id}},
    {OpSampledImage, OpSampledImage, kTyped, {Id, Id}},
    // Images: the sampled image or image, the coordinate, a depth reference or a component where the name says so.
    {OpImageSampleImplicitLod, OpImageSampleExplicitLod, kTyped, {Id, Id, ImageOperands}},
    {OpImageSampleDrefImplicitLod, OpImageSampleDrefExplicitLod, kTyped, {Id, Id, Id, ImageOperands}},
    {OpImageSampleProjImplicitLod, OpImageSampleProjExplicitLod, kTyped, {Id, Id, ImageOperands}},
    {OpImageSampleProjDrefImplicitLod, OpImageSampleProjDrefExplicitLod, kTyped, {Id, Id, Id, ImageOperands}},
    {OpImageFetch, OpImageFetch, kTyped, {Id, Id, ImageOperands}},
    {OpImageGather, OpImageDrefGather, kTyped, {Id, Id, Id, ImageOperands}},
    {OpImageRead, OpImageRead, kTyped, {Id, Id, ImageOperands}},
    {OpImageWrite, OpImageWrite, kNothing, {Id, Id, Id, ImageOperands}},
    {OpImage, OpImageQueryOrder, kTyped, {Id}},
    {OpImageQuerySizeLod, OpImageQuerySizeLod, kTyped, {Id, Id}},
    {OpImageQuerySize, OpImageQuerySize, kTyped, {Id}},
    {OpImageQueryLod, OpImageQueryLod, kTyped, {Id, Id}},
    {OpImageQueryLevels, OpImageQuerySamples, kTyped, {Id}},
    // Conversions, arithmetic, bits, comparisons and derivatives.
    {OpConvertFToU, OpGenericCastToPtr, kTyped, {Id}},
    {OpGenericCastToPtrExplicit, OpGenericCastToPtrExplicit, kTyped, {Id, Enumerant}},
    {OpBitcast, OpBitcast, kTyped, {Id}},
    {OpSNegate, OpFNegate, kTyped, {Id}},
    {OpIAdd, OpSMulExtended, kTyped, {Id, Id}},
    {OpAny, OpSignBitSet, kTyped, {Id}},
    {OpLessOrGreater, OpLogicalAnd, kTyped, {Id, Id}},
    {OpLogicalNot, OpLogicalNot, kTyped, {Id}},
    {OpSelect, OpSelect, kTyped, {Id, Id, Id}},
    {OpIEqual, OpFUnordGreaterThanEqual, kTyped, {Id, Id}},
    {OpShiftRightLogical, OpBitwiseAnd, kTyped, {Id, Id}},
    {OpNot, OpNot, kTyped, {Id}},
    {OpBitFieldInsert, OpBitFieldInsert, kTyped, {Id, Id, Id, Id}},
    {OpBitFieldSExtract, OpBitFieldUExtract, kTyped, {Id, Id, Id}},
    {OpBitReverse, OpBitCount, kTyped, {Id}},
    {OpDPdx, OpFwidthCoarse, kTyped, {Id}},
    // Primitives, barriers and atomics; scopes and memory semantics are ids.
    {OpEmitVertex, OpEndPrimitive, kNothing, {}},
    {OpEmitStreamVertex, OpEndStreamPrimitive, kNothing, {Id}},
    {OpControlBarrier, OpControlBarrier, kNothing, {Id, Id, Id}},
    {OpMemoryBarrier, OpMemoryBarrier, kNothing, {Id, Id}},
    {OpAtomicLoad, OpAtomicLoad, kTyped, {Id, Id, Id}},
    {OpAtomicStore, OpAtomicStore, kNothing, {Id, Id, Id, Id}},
    {OpAtomicExchange, OpAtomicExchange, kTyped, {Id, Id, Id, Id}},
    {OpAtomicCompareExchange, OpAtomicCompareExchangeWeak, kTyped, {Id, Id, Id, Id, Id, Id}},
    {OpAtomicIIncrement, OpAtomicIDecrement, kTyped, {Id, Id, Id}},
    {OpAtomicIAdd, OpAtomicXor, kTyped, {Id, Id, Id, Id}},
    // Control flow.
    {OpPhi, OpPhi, kTyped, {Ids}},
    {OpLoopMerge, OpLoopMerge, kNothing, {Id, Id, Enumerant, Literals}},
    {OpSelectionMerge, OpSelectionMerge, kNothing, {Id, Enumerant}},
    {OpLabel, OpLabel, kResult, {}},
    {OpBranch, OpBranch, kNothing, {Id}},
    {OpBranchConditional, OpBranchConditional, kNothing, {Id, Id, Id, Literals}},
    {OpSwitch, OpSwitch, kNothing, {Id, Id, SwitchTargets}},
    {OpKill, OpReturn, kNothing, {}},
    {OpReturnValue, OpReturnValue, kNothing, {Id}},
    {OpUnreachable, OpUnreachable, kNothing, {}},
    {OpLifetimeStart, OpLifetimeStop, kNothing, {Id, Literal}},
    // Sparse images.
    {OpImageSparseSampleImplicitLod, OpImageSparseSampleExplicitLod, kTyped, {Id, Id, ImageOperands}},
    {OpImageSparseSampleDrefImplicitLod, OpImageSparseSampleDrefExplicitLod, kTyped, {Id, Id, Id, ImageOperands}},
    {OpImageSparseSampleProjImplicitLod, OpImageSparseSampleProjExplicitLod, kTyped, {Id, Id, ImageOperands}},
    {OpImageSparseSampleProjDrefImplicitLod, OpImageSparseSampleProjDrefExplicitLod, kTyped,
     {Id, Id, Id, ImageOperands}},
    {OpImageSparseFetch, OpImageSparseFetch, kTyped, {Id, Id, ImageOperands}},
    {OpImageSparseGather, OpImageSparseDrefGather, kTyped, {Id, Id, Id, ImageOperands}},
    {OpImageSparseTexelsResident, OpImageSparseTexelsResident, kTyped, {Id}},
    {OpNoLine, OpNoLine, kNothing, {}},
    {OpAtomicFlagTestAndSet, OpAtomicFlagTestAndSet, kTyped, {Id, Id, Id}},
    {OpAtomicFlagClear, OpAtomicFlagClear, kNothing, {Id, Id, Id}},
    {OpImageSparseRead, OpImageSparseRead, kTyped, {Id, Id, ImageOperands}},
    {OpModuleProcessed, OpModuleProcessed, kNothing, {String}},
    {OpExecutionModeId, OpExecutionModeId, kNothing, {Id, Enumerant, Ids}},
    {OpDecorateId, OpDecorateId, kNothing, {Id, Enumerant, Ids}},
    // Subgroups: the scope, then a group operation where the name says so.
    {OpGroupNonUniformElect, OpGroupNonUniformElect, kTyped, {Id}},
    {OpGroupNonUniformAll, OpGroupNonUniformAllEqual, kTyped, {Id, Id}},
    {OpGroupNonUniformBroadcast, OpGroupNonUniformBroadcast, kTyped, {Id, Id, Id}},
    {OpGroupNonUniformBroadcastFirst, OpGroupNonUniformInverseBallot, kTyped, {Id, Id}},
    {OpGroupNonUniformBallotBitExtract, OpGroupNonUniformBallotBitExtract, kTyped, {Id, Id, Id}},
    {OpGroupNonUniformBallotBitCount, OpGroupNonUniformBallotBitCount, kTyped, {Id, Enumerant, Id}},
    {OpGroupNonUniformBallotFindLSB, OpGroupNonUniformBallotFindMSB, kTyped, {Id, Id}},
    {OpGroupNonUniformShuffle, OpGroupNonUniformShuffleDown, kTyped, {Id, Id, Id}},
    {OpGroupNonUniformIAdd, OpGroupNonUniformLogicalXor, kTyped, {Id, Enumerant, Id, OptionalId}},
    {OpGroupNonUniformQuadBroadcast, OpGroupNonUniformQuadSwap, kTyped, {Id, Id, Id}},
    {OpCopyLogical, OpCopyLogical, kTyped, {Id}},
    {OpPtrEqual, OpPtrDiff, kTyped, {Id, Id}},
    {OpTerminateInvocation, OpTerminateInvocation, kNothing, {}},
    {OpSubgroupBallotKHR, OpSubgroupFirstInvocationKHR, kTyped, {Id}},
    {OpSubgroupAllKHR, OpSubgroupAllEqualKHR, kTyped, {Id}},
    {OpSubgroupReadInvocationKHR, OpSubgroupReadInvocationKHR, kTyped, {Id, Id}},
    // Ray tracing and ray queries.
    {OpTraceRayKHR, OpTraceRayKHR, kNothing, {Id, Id, Id, Id, Id, Id, Id, Id, Id, Id, Id}},
    {OpExecuteCallableKHR, OpExecuteCallableKHR, kNothing, {Id, Id}},
    {OpConvertUToAccelerationStructureKHR, OpConvertUToAccelerationStructureKHR, kTyped, {Id}},
    {OpIgnoreIntersectionKHR, OpTerminateRayKHR, kNothing, {}},
    {OpSDot, OpSUDot, kTyped, {Id, Id, OptionalEnumerant}},
    {OpSDotAccSat, OpSUDotAccSat, kTyped, {Id, Id, Id, OptionalEnumerant}},
    {OpTypeRayQueryKHR, OpTypeRayQueryKHR, kResult, {}},
    {OpRayQueryInitializeKHR, OpRayQueryInitializeKHR, kNothing, {Id, Id, Id, Id, Id, Id, Id, Id}},
    {OpRayQueryTerminateKHR, OpRayQueryTerminateKHR, kNothing, {Id}},
    {OpRayQueryGenerateIntersectionKHR, OpRayQueryGenerateIntersectionKHR, kNothing, {Id, Id}},
    {OpRayQueryConfirmIntersectionKHR, OpRayQueryConfirmIntersectionKHR, kNothing, {Id}},
    {OpRayQueryProceedKHR, OpRayQueryProceedKHR, kTyped, {Id}},
    {OpRayQueryGetIntersectionTypeKHR, OpRayQueryGetIntersectionTypeKHR, kTyped, {Id, Id}},
    {OpReadClockKHR, OpReadClockKHR, kTyped, {Id}},
    {OpEmitMeshTasksEXT, OpEmitMeshTasksEXT, kNothing, {Id, Id, Id, OptionalId}},
    {OpSetMeshOutputsEXT, OpSetMeshOutputsEXT, kNothing, {Id, Id}},
    {OpReportIntersectionKHR, OpReportIntersectionKHR, kTyped, {Id, Id}},
    {OpTypeAccelerationStructureKHR, OpTypeAccelerationStructureKHR, kResult, {}},
    {OpBeginInvocationInterlockEXT, OpEndInvocationInterlockEXT, kNothing, {}},
    {OpDemoteToHelperInvocation, OpDemoteToHelperInvocation, kNothing, {}},
    {OpIsHelperInvocationEXT, OpIsHelperInvocationEXT, kTyped, {}},
    {OpAtomicFMinEXT, OpAtomicFMaxEXT, kTyped, {Id, Id, Id, Id}},
    {OpDecorateString, OpDecorateString, kNothing, {Id, Enumerant, String}},
    {OpMemberDecorateString, OpMemberDecorateString, kNothing, {Id, Literal, Enumerant, String}},
    // A ray query and, but for the flags and the minimum, whether of the committed hit or the candidate.
    {OpRayQueryGetRayTMinKHR, OpRayQueryGetRayFlagsKHR, kTyped, {Id}},
    {OpRayQueryGetIntersectionTKHR, OpRayQueryGetIntersectionFrontFaceKHR, kTyped, {Id, Id}},
    {OpRayQueryGetIntersectionCandidateAABBOpaqueKHR, OpRayQueryGetIntersectionCandidateAABBOpaqueKHR, kTyped, {Id}},
    {OpRayQueryGetIntersectionObjectRayDirectionKHR, OpRayQueryGetIntersectionObjectRayOriginKHR, kTyped, {Id, Id}},
    {OpRayQueryGetWorldRayDirectionKHR, OpRayQueryGetWorldRayOriginKHR, kTyped, {Id}},
    {OpRayQueryGetIntersectionObjectToWorldKHR, OpRayQueryGetIntersectionWorldToObjectKHR, kTyped, {Id, Id}},
    {OpAtomicFAddEXT, OpAtomicFAddEXT, kTyped, {Id, Id, Id, Id}},
};

constexpr bool IsInOrder() {
  for (size_t index = 0; index < std::size(kGrammar); ++index) {
    if (kGrammar[index].first > kGrammar[index].last) return false;
    if (index > 0 && kGrammar[index - 1].last >= kGrammar[index].first) return false;
  }
  return true;
}
static_assert(IsInOrder(), "each opcode has one grammar, in order");

constexpr uint32_t kOpcodes = kGrammar[std::size(kGrammar) - 1].last + 1;

/// The index in kGrammar of each opcode's grammar, plus 1, or 0.
static_assert(std::size(kGrammar) < UINT8_MAX);
constexpr std::array<uint8_t, kOpcodes> kGrammarIndex = [] {
  std::array<uint8_t, kOpcodes> index{};
  for (size_t grammar = 0; grammar < std::size(kGrammar); ++grammar) {
    for (uint32_t op = kGrammar[grammar].first; op <= kGrammar[grammar].last; ++op) {
      index[op] = static_cast<uint8_t>(grammar + 1);
    }
  }
  return index;
}();

const Grammar* FindGrammar(uint32_t op) {
  if (op >= kOpcodes) return nullptr;
  const uint8_t index = kGrammarIndex[op];
  return index == 0 ? nullptr : &kGrammar[index - 1];
}

/// Decorations and execution modes whose operands are ids, which the instructions of those names alone take.
constexpr uint32_t kIdDecorations[] = {spv::DecorationUniformId, spv::DecorationAlignmentId,
                                       spv::DecorationMaxByteOffsetId, spv::DecorationCounterBuffer};
constexpr uint32_t kIdExecutionModes[] = {spv::ExecutionModeSubgroupsPerWorkgroupId, spv::ExecutionModeLocalSizeId,
                                          spv::ExecutionModeLocalSizeHintId};

/// What image operands may ask for: spv::ImageOperandsMask, which the checks cast them into, holds no other bit.
constexpr spv::ImageOperandsMask kImageOperands[] = {
    spv::ImageOperandsBiasMask,          spv::ImageOperandsLodMask,
    spv::ImageOperandsGradMask,          spv::ImageOperandsConstOffsetMask,
    spv::ImageOperandsOffsetMask,        spv::ImageOperandsConstOffsetsMask,
    spv::ImageOperandsSampleMask,        spv::ImageOperandsMinLodMask,
    spv::ImageOperandsMakeTexelAvailableMask, spv::ImageOperandsMakeTexelVisibleMask,
    spv::ImageOperandsNonPrivateTexelMask,    spv::ImageOperandsVolatileTexelMask,
    spv::ImageOperandsSignExtendMask,    spv::ImageOperandsZeroExtendMask,
    spv::ImageOperandsNontemporalMask,   spv::ImageOperandsOffsetsMask,
};
constexpr uint32_t kImageOperandBits = [] {
  uint32_t bits = 0;
  for (const spv::ImageOperandsMask mask : kImageOperands) bits |= static_cast<uint32_t>(mask);
  return bits;
}();

constexpr std::string_view kGlslInstructions = "GLSL.std.450";
constexpr std::string_view kNonSemanticPrefix = "NonSemantic.";
constexpr uint32_t kBitsPerWord = 32;
/// Every vocabulary of SPIR-V's header, enumerants and masks, ends below this, its C++ type holds no value above, and
/// the checks take it for no value of a module.
constexpr uint32_t kEnumerantEnd = spv::CapabilityMax;

/// Types of another opcode than the first ones' are refused where a type must stand.
constexpr bool IsTypeDefinition(uint32_t op) {
  return (op >= spv::OpTypeVoid && op <= spv::OpTypeForwardPointer) || op == spv::OpTypeAccelerationStructureKHR ||
         op == spv::OpTypeRayQueryKHR;
}

constexpr bool IsConstantDefinition(uint32_t op) {
  return (op >= spv::OpConstantTrue && op <= spv::OpSpecConstantOp) || op == spv::OpUndef;
}

/// What the instructions that Learn checks or learns from are, besides those that define a result with a type.
constexpr spv::Op kLearned[] = {OpTypeInt,        OpTypeFloat,          OpExtInstImport,    OpExtInst,
                                OpDecorate,       OpDecorateId,         OpDecorateString,   OpMemberDecorate,
                                OpMemberDecorateString, OpExecutionMode, OpExecutionModeId};

/// What the reader asks of an opcode for each instruction, by opcode, of those that have a grammar.
struct OpFacts {
  enum class Defines : uint8_t { Other, Type, Constant, Variable } defines = Defines::Other;
  bool isLearned = false;  ///< among kLearned
};
constexpr std::array<OpFacts, kOpcodes> kOpFacts = [] {
  std::array<OpFacts, kOpcodes> facts{};
  for (uint32_t op = 0; op < kOpcodes; ++op) {
    using enum OpFacts::Defines;
    facts[op].defines = IsTypeDefinition(op)       ? Type
                        : IsConstantDefinition(op) ? Constant
                        : op == spv::OpVariable    ? Variable
                                                   : Other;
  }
  for (const spv::Op op : kLearned) facts[op].isLearned = true;
  return facts;
}();

/// Of an opcode that has a grammar, and is so below kOpcodes.
const OpFacts& FactsOf(spv::Op op) { return kOpFacts[op]; }

/// Proves the module's shape as well where `kProvesShape`, which asks of every id: a reader of each kind is compiled.
template <bool kProvesShape>
class Reader {
 public:
  /// `instructions` receives each instruction read, where the reader proves the module's shape.
  Reader(std::span<const uint32_t> words, uint32_t bound, std::vector<SpirvWord>& kinds,
         std::vector<SpirvInstruction>* instructions)
      : m_words(words), m_kinds(kinds), m_ids(bound), m_bound(bound), m_instructions(instructions) {}

  /// Reads the instruction of `length` words at `start`.
  bool Read(size_t start, size_t length) {
    const auto op = static_cast<spv::Op>(m_words[start] & spv::OpCodeMask);
    const Grammar* grammar = FindGrammar(op);
    if (!grammar) return false;
    m_op = op;
    m_start = start;
    m_at = start + 1;
    m_end = start + length;
    m_instruction = {.op = op,
                     .isInFunction = m_isInFunction || op == spv::OpFunction,
                     .words = m_words.subspan(start, length),
                     .kinds = std::span<const SpirvWord>(m_kinds).subspan(start, length)};
    m_definesGlobal = !m_instruction.isInFunction && FactsOf(op).defines != OpFacts::Defines::Other;
    // Code takes a type only as a function's type.
    m_takesNoType = m_instruction.isInFunction && op != spv::OpFunction;
    if (!ReadDefinitions(grammar->defines) || !ReadOperands(grammar->operands)) return false;
    return m_at == m_end && Learn(op, grammar->defines) && (!kProvesShape || Define(op));
  }

  /// Once every instruction is read: each id that code used ahead of its definition is defined.
  bool IsWhole() const {
    return std::ranges::none_of(m_laterDefined, [&](uint32_t id) { return m_ids[id].shape == Shape::Undefined; });
  }

 private:
  enum class Import : uint8_t { None, Glsl, NonSemantic };
  /// What an id is to the proof of the module's shape.
  enum class Shape : uint8_t { Undefined, ForwardPointer, Type, Constant, Value };

  /// What the reader needs to know of an id.
  struct Facts {
    uint32_t type = 0;   ///< of a result
    uint32_t width = 0;  ///< of an integer or floating-point type
    Import import = Import::None;
    Shape shape = Shape::Undefined;
  };

  bool Take(SpirvWord kind) {
    if (m_at >= m_end) return false;
    m_kinds[m_at++] = kind;
    return true;
  }

  bool TakeId(SpirvWord kind = SpirvWord::Id) {
    if (m_at >= m_end || m_words[m_at] == 0 || m_words[m_at] >= m_bound) return false;
    if (kProvesShape && !IsInShape(kind, m_words[m_at], m_at - m_start)) return false;
    m_kinds[m_at++] = kind;
    return true;
  }

  /// Of the shape: an id of the instruction, the `word`th, which uses it, or which it defines once read whole.
  bool IsInShape(SpirvWord kind, uint32_t id, size_t word) {
    if (kind == SpirvWord::Result) {
      m_instruction.result = id;
      return true;
    }
    const Shape shape = m_ids[id].shape;
    if (kind == SpirvWord::Type) {
      if (shape != Shape::Type) return false;
      m_instruction.type = id;
    }
    if (m_definesGlobal && !IsDefinedAhead(m_op, word, id)) return false;
    if (m_takesNoType && shape == Shape::Type && kind != SpirvWord::Type) return false;
    if (shape == Shape::Undefined) m_laterDefined.push_back(id);
    if (m_op == spv::OpTypeForwardPointer) m_ids[id].shape = Shape::ForwardPointer;
    return true;
  }

  /// In a type, every operand is a type but an array's length, a constant, and the type of a pointer declared ahead.
  bool IsDefinedAhead(spv::Op op, size_t word, uint32_t id) const {
    const Shape shape = m_ids[id].shape;
    if (!IsTypeDefinition(op)) return shape != Shape::Undefined;
    if (op == spv::OpTypeForwardPointer) return shape == Shape::Undefined || shape == Shape::ForwardPointer;
    constexpr size_t kArrayLengthWord = 3;  // after the opcode, the result and the element
    if (op == spv::OpTypeArray && word == kArrayLengthWord) return shape == Shape::Constant;
    return shape == Shape::Type || shape == Shape::ForwardPointer;
  }

  /// Defines the instruction's result, once its uses are in, and keeps the instruction.
  bool Define(spv::Op op) {
    m_isInFunction = m_instruction.isInFunction && op != spv::OpFunctionEnd;
    if (const uint32_t result = m_instruction.result; result != 0) {
      Shape& defined = m_ids[result].shape;
      if (defined != Shape::Undefined && !(defined == Shape::ForwardPointer && op == spv::OpTypePointer)) return false;
      const OpFacts::Defines defines = FactsOf(op).defines;
      defined = defines == OpFacts::Defines::Type       ? Shape::Type
                : defines == OpFacts::Defines::Constant ? Shape::Constant
                                                        : Shape::Value;
    }
    m_instructions->push_back(m_instruction);
    return true;
  }

  /// Every word is a literal until it is taken as another kind: literals are only stepped over.
  bool TakeLiteral() { return TakeLiterals(1); }

  /// `words` words, which must be there.
  bool TakeLiterals(size_t words) {
    if (m_end - m_at < words) return false;
    m_at += words;
    return true;
  }

  bool TakeString() {
    // A word holds a zero byte where subtracting one from each byte borrows into a high bit that the word did not
    // have; no other word does.
    constexpr uint32_t kLowBits = 0x0101'0101;
    constexpr uint32_t kHighBits = 0x8080'8080;
    while (m_at < m_end) {
      const uint32_t word = m_words[m_at++];
      if (((word - kLowBits) & ~word & kHighBits) != 0) return true;
    }
    return false;
  }

  bool TakeEnumerant() { return m_at < m_end && m_words[m_at] < kEnumerantEnd && TakeLiteral(); }

  bool ReadDefinitions(Defines defines) {
    if (defines == Defines::TypedResult && !TakeId(SpirvWord::Type)) return false;
    return defines == Defines::Nothing || TakeId(SpirvWord::Result);
  }

  bool ReadOperands(std::span<const Operand> operands) {
    for (const Operand operand : operands) {
      if (operand == End) return true;
      // Most operands are ids, read here rather than through the call for any kind.
      const bool isRead = operand == Id ? TakeId() : operand == Ids ? TakeIds() : ReadOperand(operand);
      if (!isRead) return false;
    }
    return true;
  }

  bool TakeIds() {
    while (m_at < m_end) {
      if (!TakeId()) return false;
    }
    return true;
  }

  bool ReadOperand(Operand operand) {
    const bool isThere = m_at < m_end;
    switch (operand) {
      case End: return true;
      case Id: return TakeId();
      case Literal: return TakeLiteral();
      case Enumerant: return TakeEnumerant();
      case String: return TakeString();
      case OptionalId: return !isThere || TakeId();
      case OptionalLiteral: return !isThere || TakeLiteral();
      case OptionalEnumerant: return !isThere || TakeEnumerant();
      case OptionalString: return !isThere || TakeString();
      case Ids: return TakeIds();
      case Literals: return TakeLiterals(m_end - m_at);
      case IdLiteralPairs:
        while (m_at < m_end) {
          if (!TakeId() || !TakeLiteral()) return false;
        }
        return true;
      case MemoryAccess: return !isThere || ReadMemoryAccess();
      case ImageOperands:
        return !isThere || ((m_words[m_at] & ~kImageOperandBits) == 0 && TakeLiteral() && ReadOperand(Ids));
      case Number: {
        const uint32_t words = WordsOf(m_words[m_start + 1]);
        return words != 0 && TakeLiterals(words);
      }
      case SwitchTargets: return ReadSwitchTargets();
      case SpecOperation: return ReadSpecOperation();
    }
    return false;
  }

  bool ReadMemoryAccess() {
    const uint32_t mask = m_words[m_at];
    if (!TakeEnumerant()) return false;
    if ((mask & spv::MemoryAccessAlignedMask) != 0 && !TakeLiteral()) return false;
    if ((mask & spv::MemoryAccessMakePointerAvailableMask) != 0 && !TakeId()) return false;
    return (mask & spv::MemoryAccessMakePointerVisibleMask) == 0 || TakeId();
  }

  /// Words of a literal of the number type `type`, an id that the reader took, or none for another type.
  uint32_t WordsOf(uint32_t type) const { return (m_ids[type].width + kBitsPerWord - 1) / kBitsPerWord; }

  bool ReadSwitchTargets() {
    constexpr size_t kSelectorWord = 1;
    const uint32_t selector = m_words[m_start + kSelectorWord];
    const uint32_t caseWords = WordsOf(m_ids[selector].type);
    if (caseWords == 0) return false;
    while (m_at < m_end) {
      if (!TakeLiterals(caseWords) || !TakeId()) return false;
    }
    return true;
  }

  bool ReadSpecOperation() {
    if (m_at >= m_end) return false;
    const Grammar* grammar = FindGrammar(m_words[m_at]);
    TakeLiteral();
    if (!grammar || grammar->defines != Defines::TypedResult || grammar->first == OpSpecConstantOp) return false;
    return ReadOperands(grammar->operands);
  }

  /// Keeps what later instructions are read by, and checks what this one refers to.
  bool Learn(spv::Op op, Defines defines) {
    constexpr size_t kTargetWord = 1;
    constexpr size_t kTypeWord = 1;
    const std::span<const uint32_t> instruction = m_words.subspan(m_start, m_end - m_start);
    // The definitions come first, the result after the type where there is one.
    const bool isTyped = defines == Defines::TypedResult;
    // The proof of the shape took the result already.
    const uint32_t result = kProvesShape            ? m_instruction.result
                            : defines == Defines::Nothing ? 0
                                                          : instruction[isTyped ? kTypeWord + 1 : kTypeWord];
    if (isTyped) m_ids[result].type = instruction[kTypeWord];
    // The switch searches; most instructions are none of its cases.
    if (!FactsOf(op).isLearned) return true;
    switch (op) {
      case OpTypeInt:
      case OpTypeFloat: {
        constexpr size_t kWidthWord = 2;
        constexpr uint32_t kWidest = 64;
        m_ids[result].width = instruction[kWidthWord];
        return instruction[kWidthWord] != 0 && instruction[kWidthWord] <= kWidest;
      }
      case OpExtInstImport: {
        const std::string name = SpirvModule::DecodeString(instruction.subspan(2));
        if (name == kGlslInstructions) m_ids[result].import = Import::Glsl;
        if (name.starts_with(kNonSemanticPrefix)) m_ids[result].import = Import::NonSemantic;
        return m_ids[result].import != Import::None;
      }
      case OpExtInst: {
        constexpr size_t kSetWord = 3;
        constexpr size_t kNumberWord = 4;
        const Import import = m_ids[instruction[kSetWord]].import;
        const uint32_t number = instruction[kNumberWord];
        return import == Import::NonSemantic ||
               (import == Import::Glsl && number > GLSLstd450Bad && number < GLSLstd450Count);
      }
      // After the opcode and the target, and of a member's the member.
      case OpDecorate:
      case OpDecorateId:
      case OpDecorateString:
        return IsAmong(kIdDecorations, instruction[kTargetWord + 1]) == (op == OpDecorateId) &&
               IsDecorationWhole(instruction.subspan(kTargetWord + 1));
      case OpMemberDecorate:
      case OpMemberDecorateString:
        return !IsAmong(kIdDecorations, instruction[kTargetWord + 2]) &&
               IsDecorationWhole(instruction.subspan(kTargetWord + 2));
      case OpExecutionMode:
      case OpExecutionModeId:
        return IsAmong(kIdExecutionModes, instruction[kTargetWord + 1]) == (op == OpExecutionModeId);
      default: return true;
    }
  }

  /// A decoration and what follows it: a built-in names one of its vocabulary.
  static bool IsDecorationWhole(std::span<const uint32_t> decoration) {
    if (decoration[0] != spv::DecorationBuiltIn) return true;
    return decoration.size() == 2 && decoration[1] < kEnumerantEnd;
  }

  std::span<const uint32_t> m_words;
  std::vector<SpirvWord>& m_kinds;
  std::vector<Facts> m_ids;
  uint32_t m_bound;  // of m_ids
  spv::Op m_op = spv::OpNop;  // of the instruction being read
  size_t m_start = 0;
  size_t m_at = 0;
  size_t m_end = 0;
  // Of the proof of the shape, where it is asked for:
  std::vector<SpirvInstruction>* m_instructions;
  SpirvInstruction m_instruction;  // the one being read
  bool m_definesGlobal = false;    // it defines a type, a constant or a global variable
  bool m_takesNoType = false;      // it is code, which takes a type as no operand but a function's
  bool m_isInFunction = false;     // after it, from OpFunction to OpFunctionEnd
  std::vector<uint32_t> m_laterDefined;  // ids used before their definitions: in code, labels, phis and functions
};

/// Every call of the reader's is written out in its loop: it runs for every word of a client's stage. Proves the
/// module's shape where `kProvesShape`, and fills `instructions`.
template <bool kProvesShape>
[[gnu::flatten]] bool Read(std::span<const uint32_t> words, std::vector<SpirvWord>& kinds,
                           std::vector<SpirvInstruction>* instructions) {
  constexpr size_t kHeaderWords = 5;
  constexpr size_t kVersionWord = 1;
  constexpr size_t kBoundWord = 3;
  constexpr size_t kSchemaWord = 4;
  constexpr uint32_t kVersionMask = 0x00FF'FF00;
  constexpr uint32_t kLatestVersion = 0x0001'0600;
  constexpr uint32_t kFirstVersion = 0x0001'0000;
  if (words.size() < kHeaderWords || words[0] != spv::MagicNumber || words[kSchemaWord] != 0) return false;
  const uint32_t version = words[kVersionWord];
  if ((version & ~kVersionMask) != 0 || version < kFirstVersion || version > kLatestVersion) return false;
  // Each id takes words to define: a bound past them, which a compiler's process could give, would set room aside for
  // ids that do not exist.
  const uint32_t bound = words[kBoundWord];
  if (bound == 0 || bound > words.size()) return false;

  kinds.assign(words.size(), SpirvWord::Literal);
  Reader<kProvesShape> reader(words, bound, kinds, instructions);
  for (size_t at = kHeaderWords; at < words.size();) {
    const size_t length = words[at] >> spv::WordCountShift;
    if (length == 0 || length > words.size() - at || !reader.Read(at, length)) return false;
    at += length;
  }
  return !kProvesShape || reader.IsWhole();
}

}  // namespace

bool ReadSpirv(std::span<const uint32_t> words, std::vector<SpirvWord>& kinds) {
  return Read<false>(words, kinds, nullptr);
}

bool ReadSpirvModule(std::span<const uint32_t> words, std::vector<SpirvWord>& kinds,
                     std::vector<SpirvInstruction>& instructions) {
  instructions.clear();
  // Most instructions of a module take more than three words.
  constexpr size_t kWordsPerInstruction = 3;
  instructions.reserve(words.size() / kWordsPerInstruction);
  return Read<true>(words, kinds, &instructions);
}

}  // namespace gfx
