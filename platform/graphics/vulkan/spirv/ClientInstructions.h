#pragma once

#include <array>
#include <cstdint>

#include <glslang/SPIRV/spirv.hpp>

#include "graphics/vShader.h"
#include "graphics/vulkan/spirv/ClientCode.h"

namespace gfx {

/// What an instruction that client code may hold does with memory, which decides the checks of its operands.
enum class Use : uint8_t {
  Refused,    ///< Not on the list.
  Value,      ///< Computes from values alone: arithmetic, conversions between numbers, composites, control flow.
  Structure,  ///< Delimits functions and blocks, or locates the source.
  Load,       ///< Reads through the pointer at operand 2.
  Store,      ///< Writes operand 1 through the pointer at operand 0.
  Copy,       ///< Reads through operand 1 and writes through operand 0.
  Access,     ///< Steps from the pointer at operand 2 into what it points at.
  Call,       ///< Calls operand 2 with the rest.
  Variable,   ///< A variable of the function's own.
  Parameter,  ///< A parameter of the function.
  Extended,   ///< An extended instruction; its set and number decide.
  Length,     ///< The length of an array of run-time size, through the pointer at operand 2.
  Image,      ///< Samples, reads or queries an image that the engine binds.
};

/// The stages in which an instruction may stand, as a mask of vShader::Bit.
using StageMask = uint32_t;

constexpr StageMask kAnyStage = ~StageMask{0};
constexpr StageMask kFragmentStage = vShader::Bit(vShader::Stage::Fragment);
constexpr StageMask kGeometryStage = vShader::Bit(vShader::Stage::Geometry);
constexpr StageMask kAnyHitStage = vShader::Bit(vShader::Stage::AnyHit);
constexpr StageMask kIntersectionStage = vShader::Bit(vShader::Stage::Intersection);
constexpr StageMask kTessControlStage = vShader::Bit(vShader::Stage::TessControl);
constexpr StageMask kTessEvaluationStage = vShader::Bit(vShader::Stage::TessEvaluation);
/// The stages that client code may supply; the client readers refuse the others by the same rule.
constexpr StageMask kClientStages = vShader::ClientStageMask();

struct InstructionRule {
  spv::Op op;
  Use use;
  StageMask stages = kAnyStage;
};

/// Every instruction that may stand in a function of a client's program. Anything else is refused.
constexpr InstructionRule kClientInstructions[] = {
    // Structure.
    {spv::OpNop, Use::Structure},
    {spv::OpLine, Use::Structure},
    {spv::OpNoLine, Use::Structure},
    {spv::OpFunction, Use::Structure},
    {spv::OpFunctionEnd, Use::Structure},
    {spv::OpLabel, Use::Structure},
    {spv::OpFunctionParameter, Use::Parameter},
    {spv::OpVariable, Use::Variable},
    {spv::OpFunctionCall, Use::Call},
    // Memory: the operands' storage classes decide.
    {spv::OpLoad, Use::Load},
    {spv::OpStore, Use::Store},
    {spv::OpCopyMemory, Use::Copy},
    {spv::OpAccessChain, Use::Access},
    {spv::OpInBoundsAccessChain, Use::Access},
    {spv::OpArrayLength, Use::Length},
    // Control flow.
    {spv::OpPhi, Use::Value},
    {spv::OpLoopMerge, Use::Value},
    {spv::OpSelectionMerge, Use::Value},
    {spv::OpBranch, Use::Value},
    {spv::OpBranchConditional, Use::Value},
    {spv::OpSwitch, Use::Value},
    {spv::OpReturn, Use::Value},
    {spv::OpReturnValue, Use::Value},
    {spv::OpUnreachable, Use::Value},
    {spv::OpKill, Use::Value, kFragmentStage},
    {spv::OpTerminateInvocation, Use::Value, kFragmentStage},
    {spv::OpDemoteToHelperInvocation, Use::Value, kFragmentStage},
    {spv::OpIsHelperInvocationEXT, Use::Value, kFragmentStage},
    {spv::OpEmitVertex, Use::Value, kGeometryStage},
    {spv::OpEndPrimitive, Use::Value, kGeometryStage},
    {spv::OpIgnoreIntersectionKHR, Use::Value, kAnyHitStage},
    {spv::OpReportIntersectionKHR, Use::Value, kIntersectionStage},
    // Values and composites.
    {spv::OpUndef, Use::Value},
    {spv::OpCopyObject, Use::Value},
    {spv::OpCopyLogical, Use::Value},
    {spv::OpSelect, Use::Value},
    {spv::OpCompositeConstruct, Use::Value},
    {spv::OpCompositeExtract, Use::Value},
    {spv::OpCompositeInsert, Use::Value},
    {spv::OpVectorExtractDynamic, Use::Value},
    {spv::OpVectorInsertDynamic, Use::Value},
    {spv::OpVectorShuffle, Use::Value},
    {spv::OpTranspose, Use::Value},
    // Conversions between numbers.
    {spv::OpConvertFToU, Use::Value},
    {spv::OpConvertFToS, Use::Value},
    {spv::OpConvertSToF, Use::Value},
    {spv::OpConvertUToF, Use::Value},
    {spv::OpUConvert, Use::Value},
    {spv::OpSConvert, Use::Value},
    {spv::OpFConvert, Use::Value},
    {spv::OpQuantizeToF16, Use::Value},
    {spv::OpBitcast, Use::Value},  // a pointer on either side holds or makes a reference, which the types refuse
    // Arithmetic.
    {spv::OpSNegate, Use::Value},
    {spv::OpFNegate, Use::Value},
    {spv::OpIAdd, Use::Value},
    {spv::OpFAdd, Use::Value},
    {spv::OpISub, Use::Value},
    {spv::OpFSub, Use::Value},
    {spv::OpIMul, Use::Value},
    {spv::OpFMul, Use::Value},
    {spv::OpUDiv, Use::Value},
    {spv::OpSDiv, Use::Value},
    {spv::OpFDiv, Use::Value},
    {spv::OpUMod, Use::Value},
    {spv::OpSRem, Use::Value},
    {spv::OpSMod, Use::Value},
    {spv::OpFRem, Use::Value},
    {spv::OpFMod, Use::Value},
    {spv::OpVectorTimesScalar, Use::Value},
    {spv::OpMatrixTimesScalar, Use::Value},
    {spv::OpVectorTimesMatrix, Use::Value},
    {spv::OpMatrixTimesVector, Use::Value},
    {spv::OpMatrixTimesMatrix, Use::Value},
    {spv::OpOuterProduct, Use::Value},
    {spv::OpDot, Use::Value},
    {spv::OpIAddCarry, Use::Value},
    {spv::OpISubBorrow, Use::Value},
    {spv::OpUMulExtended, Use::Value},
    {spv::OpSMulExtended, Use::Value},
    // Bits.
    {spv::OpShiftRightLogical, Use::Value},
    {spv::OpShiftRightArithmetic, Use::Value},
    {spv::OpShiftLeftLogical, Use::Value},
    {spv::OpBitwiseOr, Use::Value},
    {spv::OpBitwiseXor, Use::Value},
    {spv::OpBitwiseAnd, Use::Value},
    {spv::OpNot, Use::Value},
    {spv::OpBitFieldInsert, Use::Value},
    {spv::OpBitFieldSExtract, Use::Value},
    {spv::OpBitFieldUExtract, Use::Value},
    {spv::OpBitReverse, Use::Value},
    {spv::OpBitCount, Use::Value},
    // Relations and logic.
    {spv::OpAny, Use::Value},
    {spv::OpAll, Use::Value},
    {spv::OpIsNan, Use::Value},
    {spv::OpIsInf, Use::Value},
    {spv::OpLogicalEqual, Use::Value},
    {spv::OpLogicalNotEqual, Use::Value},
    {spv::OpLogicalOr, Use::Value},
    {spv::OpLogicalAnd, Use::Value},
    {spv::OpLogicalNot, Use::Value},
    {spv::OpIEqual, Use::Value},
    {spv::OpINotEqual, Use::Value},
    {spv::OpUGreaterThan, Use::Value},
    {spv::OpSGreaterThan, Use::Value},
    {spv::OpUGreaterThanEqual, Use::Value},
    {spv::OpSGreaterThanEqual, Use::Value},
    {spv::OpULessThan, Use::Value},
    {spv::OpSLessThan, Use::Value},
    {spv::OpULessThanEqual, Use::Value},
    {spv::OpSLessThanEqual, Use::Value},
    {spv::OpFOrdEqual, Use::Value},
    {spv::OpFUnordEqual, Use::Value},
    {spv::OpFOrdNotEqual, Use::Value},
    {spv::OpFUnordNotEqual, Use::Value},
    {spv::OpFOrdLessThan, Use::Value},
    {spv::OpFUnordLessThan, Use::Value},
    {spv::OpFOrdGreaterThan, Use::Value},
    {spv::OpFUnordGreaterThan, Use::Value},
    {spv::OpFOrdLessThanEqual, Use::Value},
    {spv::OpFUnordLessThanEqual, Use::Value},
    {spv::OpFOrdGreaterThanEqual, Use::Value},
    {spv::OpFUnordGreaterThanEqual, Use::Value},
    // Derivatives.
    {spv::OpDPdx, Use::Value, kFragmentStage},
    {spv::OpDPdy, Use::Value, kFragmentStage},
    {spv::OpFwidth, Use::Value, kFragmentStage},
    {spv::OpDPdxFine, Use::Value, kFragmentStage},
    {spv::OpDPdyFine, Use::Value, kFragmentStage},
    {spv::OpFwidthFine, Use::Value, kFragmentStage},
    {spv::OpDPdxCoarse, Use::Value, kFragmentStage},
    {spv::OpDPdyCoarse, Use::Value, kFragmentStage},
    {spv::OpFwidthCoarse, Use::Value, kFragmentStage},
    // Images that the engine binds: samples, reads and queries, never writes.
    {spv::OpSampledImage, Use::Image},
    {spv::OpImage, Use::Image},
    {spv::OpImageSampleImplicitLod, Use::Image, kFragmentStage},
    {spv::OpImageSampleExplicitLod, Use::Image},
    {spv::OpImageSampleDrefImplicitLod, Use::Image, kFragmentStage},
    {spv::OpImageSampleDrefExplicitLod, Use::Image},
    {spv::OpImageSampleProjImplicitLod, Use::Image, kFragmentStage},
    {spv::OpImageSampleProjExplicitLod, Use::Image},
    {spv::OpImageSampleProjDrefImplicitLod, Use::Image, kFragmentStage},
    {spv::OpImageSampleProjDrefExplicitLod, Use::Image},
    {spv::OpImageFetch, Use::Image},
    {spv::OpImageGather, Use::Image},
    {spv::OpImageDrefGather, Use::Image},
    {spv::OpImageRead, Use::Image},
    {spv::OpImageQuerySizeLod, Use::Image},
    {spv::OpImageQuerySize, Use::Image},
    {spv::OpImageQueryLod, Use::Image, kFragmentStage},
    {spv::OpImageQueryLevels, Use::Image},
    {spv::OpImageQuerySamples, Use::Image},
    // Extended instructions.
    {spv::OpExtInst, Use::Extended},
};

/// Which of the stage's limits (StageLimits) bounds the number that an execution mode gives.
enum class ModeBound : uint8_t { None, Invocations, OutputVertices };

struct ExecutionModeRule {
  spv::ExecutionMode mode;
  const char* name;
  StageMask stages;
  ModeBound bound = ModeBound::None;
};

/// Every execution mode that a client's stage may have: the shapes of its primitives and the depth tests of its
/// fragments. Anything else is refused.
constexpr ExecutionModeRule kClientExecutionModes[] = {
    {spv::ExecutionModeOriginUpperLeft, "OriginUpperLeft", kFragmentStage},
    {spv::ExecutionModeEarlyFragmentTests, "EarlyFragmentTests", kFragmentStage},
    {spv::ExecutionModeDepthReplacing, "DepthReplacing", kFragmentStage},
    {spv::ExecutionModeDepthGreater, "DepthGreater", kFragmentStage},
    {spv::ExecutionModeDepthLess, "DepthLess", kFragmentStage},
    {spv::ExecutionModeDepthUnchanged, "DepthUnchanged", kFragmentStage},
    {spv::ExecutionModeInvocations, "Invocations", kGeometryStage, ModeBound::Invocations},
    {spv::ExecutionModeInputPoints, "InputPoints", kGeometryStage},
    {spv::ExecutionModeInputLines, "InputLines", kGeometryStage},
    {spv::ExecutionModeInputLinesAdjacency, "InputLinesAdjacency", kGeometryStage},
    {spv::ExecutionModeTriangles, "Triangles", kGeometryStage | kTessEvaluationStage},
    {spv::ExecutionModeInputTrianglesAdjacency, "InputTrianglesAdjacency", kGeometryStage},
    {spv::ExecutionModeOutputPoints, "OutputPoints", kGeometryStage},
    {spv::ExecutionModeOutputLineStrip, "OutputLineStrip", kGeometryStage},
    {spv::ExecutionModeOutputTriangleStrip, "OutputTriangleStrip", kGeometryStage},
    {spv::ExecutionModeOutputVertices, "OutputVertices", kGeometryStage | kTessControlStage, ModeBound::OutputVertices},
    {spv::ExecutionModeQuads, "Quads", kTessEvaluationStage},
    {spv::ExecutionModeIsolines, "Isolines", kTessEvaluationStage},
    {spv::ExecutionModeSpacingEqual, "SpacingEqual", kTessEvaluationStage},
    {spv::ExecutionModeSpacingFractionalEven, "SpacingFractionalEven", kTessEvaluationStage},
    {spv::ExecutionModeSpacingFractionalOdd, "SpacingFractionalOdd", kTessEvaluationStage},
    {spv::ExecutionModeVertexOrderCw, "VertexOrderCw", kTessEvaluationStage},
    {spv::ExecutionModeVertexOrderCcw, "VertexOrderCcw", kTessEvaluationStage},
    {spv::ExecutionModePointMode, "PointMode", kTessEvaluationStage},
    // Named for the refusal: Vulkan has no other pixel centre.
    {spv::ExecutionModePixelCenterInteger, "PixelCenterInteger", 0},
};

/// The built-in outputs that client code may write: they place, clip, number and test its own primitives and
/// fragments (a geometry stage's primitive ID numbers them for the fragment stage alone). The others, such as a layer
/// or a viewport, would send them elsewhere.
constexpr spv::BuiltIn kWritableBuiltIns[] = {
    spv::BuiltInPosition,       spv::BuiltInPointSize,      spv::BuiltInClipDistance, spv::BuiltInCullDistance,
    spv::BuiltInTessLevelOuter, spv::BuiltInTessLevelInner, spv::BuiltInFragDepth,    spv::BuiltInSampleMask,
    spv::BuiltInPrimitiveId,
};

/// The built-in arrays whose lengths the device bounds, with the limit of StageLimits that bounds each.
struct BuiltInArray {
  spv::BuiltIn builtIn;
  const char* name;
  uint32_t StageLimits::*limit;
};

constexpr BuiltInArray kBuiltInArrays[] = {
    {spv::BuiltInSampleMask, "a sample mask", &StageLimits::sampleMaskWords},
    {spv::BuiltInClipDistance, "clip distances", &StageLimits::clipDistances},
    {spv::BuiltInCullDistance, "cull distances", &StageLimits::cullDistances},
};

/// The rule of each opcode, looked up by its number; opcodes past the table's end are refused.
class ClientInstructionTable {
 public:
  static constexpr uint32_t kOpcodeLimit = spv::OpIsHelperInvocationEXT + 1;

  constexpr ClientInstructionTable() {
    for (const InstructionRule& rule : kClientInstructions) m_rules[rule.op] = rule;
  }

  constexpr InstructionRule Find(spv::Op op) const {
    return op < kOpcodeLimit ? m_rules[op] : InstructionRule{op, Use::Refused};
  }

 private:
  std::array<InstructionRule, kOpcodeLimit> m_rules{};  // Use::Refused where the list has no entry
};

inline constexpr ClientInstructionTable kClientInstructionTable;

static_assert(kClientInstructionTable.Find(spv::OpAtomicIAdd).use == Use::Refused);
static_assert(kClientInstructionTable.Find(spv::OpImageWrite).use == Use::Refused);
static_assert(kClientInstructionTable.Find(spv::OpConvertUToPtr).use == Use::Refused);
static_assert(kClientInstructionTable.Find(spv::OpLoad).use == Use::Load);

}  // namespace gfx
