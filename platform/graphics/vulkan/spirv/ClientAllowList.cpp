#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <glslang/SPIRV/GLSL.std.450.h>
#include <spirv-tools/libspirv.h>

#include "graphics/vConstantsBlock.h"
#include "graphics/vShader.h"
#include "graphics/vulkan/compiler/CompilerLimits.h"
#include "graphics/vulkan/spirv/ClientCapabilities.h"
#include "graphics/vulkan/spirv/ClientCode.h"
#include "graphics/vulkan/spirv/ClientInstructions.h"
#include "graphics/vulkan/spirv/FunctionMatch.h"
#include "graphics/vulkan/spirv/IsAmong.h"
#include "kernel/vSaturatingCount.h"
#include "graphics/vulkan/spirv/SpirvCodeCost.h"
#include "graphics/vulkan/spirv/SpirvModule.h"

namespace gfx {
namespace {

using Stage = vShader::Stage;
using Operands = std::span<const uint32_t>;

constexpr std::string_view kGlslInstructions = "GLSL.std.450";
/// The function that the entry point wraps, whatever it is, which only the entry point may call.
constexpr std::string_view kSourceMain = "vrSourceMain(";

/// What client code may read, and what it may write. The engine's blocks read through addresses are readable only
/// through the engine's own references to them.
constexpr spv::StorageClass kReadable[] = {
    spv::StorageClassInput,
    spv::StorageClassOutput,
    spv::StorageClassUniform,
    spv::StorageClassUniformConstant,
    spv::StorageClassPushConstant,
    spv::StorageClassFunction,
    spv::StorageClassPrivate,
    spv::StorageClassStorageBuffer,
    spv::StorageClassShaderRecordBufferKHR,
    spv::StorageClassRayPayloadKHR,
    spv::StorageClassIncomingRayPayloadKHR,
    spv::StorageClassHitAttributeKHR,
    spv::StorageClassCallableDataKHR,
    spv::StorageClassIncomingCallableDataKHR,
    spv::StorageClassPhysicalStorageBuffer,
};
constexpr spv::StorageClass kWritable[] = {
    spv::StorageClassOutput,
    spv::StorageClassFunction,
    spv::StorageClassPrivate,
    spv::StorageClassRayPayloadKHR,
    spv::StorageClassIncomingRayPayloadKHR,
    spv::StorageClassHitAttributeKHR,  // in an intersection stage only
    spv::StorageClassCallableDataKHR,
    spv::StorageClassIncomingCallableDataKHR,
};
/// The divisions and remainders of integers, which no specialization constant's value may be made of.
constexpr spv::Op kDivisions[] = {spv::OpSDiv, spv::OpSRem, spv::OpSMod, spv::OpUDiv, spv::OpUMod};
/// Where a stage's own globals may lie: the engine's bindings and interfaces, and memory of each invocation that client
/// code can use. A ray payload or callable data of its own would be of use only to a ray that it traced or a shader
/// that it called, which it may not, and the driver would keep any number of them for every invocation.
constexpr spv::StorageClass kDeclarable[] = {
    spv::StorageClassInput,
    spv::StorageClassOutput,
    spv::StorageClassUniform,
    spv::StorageClassUniformConstant,
    spv::StorageClassPushConstant,
    spv::StorageClassPrivate,
    spv::StorageClassStorageBuffer,
    spv::StorageClassShaderRecordBufferKHR,
    spv::StorageClassIncomingRayPayloadKHR,
    spv::StorageClassHitAttributeKHR,
};
/// Where the engine binds resources, each element of an array of them a descriptor of its own.
constexpr spv::StorageClass kBound[] = {spv::StorageClassUniform, spv::StorageClassUniformConstant,
                                        spv::StorageClassStorageBuffer};
/// The most elements of an array of resources (vShader::kMaxBoundArrayElements): each draw resolves and writes every
/// one, and the device keeps room for them in every set, so that a million samplers, within the software device's
/// limit, took the host 570 MB, and more ended it. The readers refuse larger arrays first; this holds for a module that
/// a compiler process taken over sends.
constexpr uint64_t kLargestBoundArray = vShader::kMaxBoundArrayElements;
/// Where a pointer that a function takes or is given may point: glslang passes `inout` arguments through variables of
/// the caller's own, and images and samplers as they are declared.
constexpr spv::StorageClass kPassable[] = {spv::StorageClassFunction, spv::StorageClassPrivate,
                                           spv::StorageClassUniformConstant};

/// The stages that a ray runs where it meets a surface, whose bindings are the rays' program's, for every material.
constexpr uint32_t kHitStages =
    vShader::Bit(Stage::AnyHit) | vShader::Bit(Stage::ClosestHit) | vShader::Bit(Stage::Intersection);

/// Off the list, and named apart in a refusal: the pipeline's depth of recursion holds only the engine's rays, and one
/// that a hit shader traced could recurse past it.
constexpr spv::Op kTraces[] = {spv::OpTraceRayKHR, spv::OpTraceNV, spv::OpTraceRayMotionNV, spv::OpExecuteCallableKHR,
                               spv::OpExecuteCallableNV};

/// How deep aggregates may nest in one another: as deep as Vulkan lets structures nest, which no effect comes near. The
/// validator names each type by what it holds, in time and memory that grow as the square of their depth, so that a
/// module of arrays of arrays 60,000 deep held the host for minutes.
constexpr uint32_t kDeepestType = 255;

/// Off the list, and named apart in a refusal: the hit at which an any-hit stage ends the ray need not be the nearest,
/// and the ray's traversal may meet a client's triangle first behind another material's surface, which it would hide.
constexpr spv::Op kEndsRays[] = {spv::OpTerminateRayKHR, spv::OpTerminateRayNV};

/// The decorations that a stage may hold: those that describe its interface or its layouts, which the checks read, and
/// those that relax precision.
constexpr spv::Decoration kDecorations[] = {
    // its interface
    spv::DecorationBuiltIn, spv::DecorationLocation, spv::DecorationComponent, spv::DecorationIndex,
    spv::DecorationBinding, spv::DecorationDescriptorSet, spv::DecorationSpecId, spv::DecorationFlat,
    spv::DecorationNoPerspective, spv::DecorationCentroid, spv::DecorationSample, spv::DecorationPatch,
    spv::DecorationInvariant, spv::DecorationNonUniform,
    // its layouts and memory
    spv::DecorationBlock, spv::DecorationOffset, spv::DecorationArrayStride, spv::DecorationMatrixStride,
    spv::DecorationRowMajor, spv::DecorationColMajor, spv::DecorationNonWritable, spv::DecorationNonReadable,
    spv::DecorationRestrict, spv::DecorationAliased, spv::DecorationVolatile, spv::DecorationCoherent,
    spv::DecorationRestrictPointer, spv::DecorationAliasedPointer,
    // precision
    spv::DecorationRelaxedPrecision, spv::DecorationNoContraction};

/// The lists that the checks ask of most instructions, of a stage's thousands of decorations and of its reads and
/// writes.
constexpr AmongTable kAllowedDecorations(kDecorations);
constexpr AmongTable kReadableStorage(kReadable);
constexpr AmongTable kWritableStorage(kWritable);

/// Whether the tables say what their lists do, of the values that they tell by bits and of one past them.
template <class T, size_t N>
constexpr bool IsAsListed(const AmongTable<T, N>& table, const T (&list)[N]) {
  constexpr uint64_t kChecked = AmongTable<T, N>::kBits + 1;
  for (uint64_t value = 0; value < kChecked; ++value) {
    if (table.Holds(static_cast<T>(value)) != IsAmong(list, static_cast<T>(value))) return false;
  }
  return std::ranges::all_of(list, [&](T value) { return table.Holds(value); });
}
static_assert(IsAsListed(kAllowedDecorations, kDecorations) && IsAsListed(kReadableStorage, kReadable) &&
              IsAsListed(kWritableStorage, kWritable));

/// A function's name as its source wrote it.
std::string_view ShortName(std::string_view name) { return name.substr(0, name.find('(')); }

class AllowList {
 public:
  /// `module` is the stage's, read whole.
  AllowList(const ClientStage& stage, const ParsedModule& module)
      // Copies of one record, written faster than each made.
      : m_stage(stage), m_module(module), m_ids(module.Bound(), Id{}), m_bound(module.Bound()) {}

  std::optional<std::string> Run() {
    if ((kClientStages & vShader::Bit(m_stage.stage)) == 0) return vShader::kNoClientStage;
    const std::span<const ParsedModule::Instruction> instructions = m_module.Instructions();
    m_codeStart = instructions.size();  // where the module defines no function
    for (const ParsedModule::Instruction& instruction : instructions) Declare(instruction);
    if (!m_broken) FindEngineBlocks();
    if (!m_broken) CheckGlobalSizes();
    for (const ParsedModule::Instruction& instruction : instructions.subspan(m_codeStart)) {
      if (m_broken) break;
      if (instruction.op == spv::OpFunction) m_function = &m_functions[At(instruction.result).function - 1];
      if (!m_function->isAddressing) Check(instruction);
    }
    m_function = nullptr;
    if (!m_broken) CheckClipAndCullDistances();
    if (!m_broken) CheckCodeCost();
    return m_broken;
  }

 private:
  /// Within the range of spv::StorageClass, into which it is cast, and no storage class of a module that can be read.
  static constexpr uint32_t kNoStorage = spv::StorageClassMax;

  /// What the scan knows of one id.
  struct Id {
    uint32_t type = 0;              ///< of a value
    uint32_t storage = kNoStorage;  ///< of a pointer type, or of a variable
    uint32_t pointee = 0;           ///< of a pointer type
    bool holdsReference = false;    ///< of a type: a reference, or an aggregate with one
    bool isConstant = false;
    bool isGlobal = false;         ///< of a variable
    bool isEngineBlock = false;    ///< a variable that holds an engine block's reference, which only the engine sets
    bool reachesBlock = false;     ///< a value: the reference of an engine block, or a pointer into one
    uint32_t function = 0;         ///< of a function: its index in m_functions, plus 1
    uint32_t value = 0;            ///< of a 32-bit constant
    uint64_t bytes = 0;            ///< of a type, as a block lays it out: up to the end of its last member
    uint32_t arrayStride = 0;      ///< of an array type
    bool isBlock = false;          ///< of a structure
    bool isRead = false;           ///< of a variable: code loads from it or steps into it
    uint64_t components = 0;       ///< of a type: the 32-bit components that it takes as an input or output
    uint64_t locations = 0;        ///< of a type: the locations that it takes as an input or output
    bool holdsBytes = false;       ///< of a type: an 8-bit integer, or an aggregate with one
    uint32_t element = 0;          ///< of an array type
    uint32_t length = 0;           ///< of an array type of constant length
    bool hasNoLength = false;      ///< of an array type whose length the code does not know
    bool isBuiltIn = false;        ///< of a variable, or of a structure with a built-in member
    bool isPatch = false;          ///< of a variable
    bool holdsUnwritable = false;  ///< a built-in output that client code may not write, or a type or pointer with one
    bool holdsNumbers = false;     ///< of a type: a number or a boolean, or an aggregate of a length made of them alone
    bool isStructure = false;      ///< of a type: an acceleration structure, which only a trace reads
    uint32_t depth = 0;            ///< of a type: the aggregates nested in it, itself among them
    uint32_t matrix = 0;           ///< of a matrix type: its place in m_matrices, plus 1
    uint32_t builtIns = 0;         ///< of a variable or structure: the last of its built-ins in m_builtIns, plus 1
    uint32_t distances = 0;        ///< of a variable or structure: the last of its m_distances, plus 1
    uint32_t composite = 0;        ///< of a constant composite or null constant: its place in m_composites, plus 1
  };

  struct Function {
    std::string name;
    bool isAddressing = false;
    bool isEntryPoint = false;
    /// Whether it is, instruction for instruction, a function of the engine's part of the stage: asked of a function
    /// once it indexes an array of bindings without a length.
    std::optional<bool> isEngines;
  };

  Id& At(uint32_t id) { return id < m_bound ? m_ids[id] : OutOfBounds(); }
  /// Apart from At, which stays small enough to be written out where it is called.
  [[gnu::noinline]] Id& OutOfBounds() { return m_outOfBounds = {}; }
  Id& TypeOf(uint32_t value) { return At(At(value).type); }
  uint32_t StorageOf(uint32_t pointer) { return TypeOf(pointer).storage; }

  /// The module's declarations, in one pass: SPIR-V declares every type before its use.
  void Declare(const ParsedModule::Instruction& instruction) {
    const auto op = static_cast<spv::Op>(instruction.op);
    const Operands operands = instruction.Operands();
    const auto operand = [&](size_t index) { return index < operands.size() ? operands[index] : 0; };
    if (instruction.type != 0) At(instruction.result).type = instruction.type;
    if (op == spv::OpFunction) DeclareFunction(instruction.result, &instruction - m_module.Instructions().data());
    if (m_isInCode) {
      if (op == spv::OpVariable) At(operand(1)).storage = operand(2);
      if (op == spv::OpLoad || op == spv::OpAccessChain || op == spv::OpInBoundsAccessChain)
        At(operand(2)).isRead = true;
      if (op == spv::OpCopyMemory) At(operand(1)).isRead = true;
      return;
    }
    DeclareGlobal(op, operands);
  }

  /// What the module declares ahead of its code. Kept out of Declare, whose code's instructions, most of a stage's,
  /// then take no part of its room on the stack.
  [[gnu::noinline]] void DeclareGlobal(spv::Op op, Operands operands) {
    const auto operand = [&](size_t index) { return index < operands.size() ? operands[index] : 0; };
    switch (op) {
      case spv::OpCapability: {
        const auto capability = static_cast<spv::Capability>(operand(0));
        if (!IsCapabilityAllowed(capability, m_stage.stage, m_stage.features)) {
          Break("declares the capability " + DescribeCapability(capability) +
                ", which the engine does not enable for this stage on this device");
        }
        return;
      }
      case spv::OpExtension: {
        const std::string extension = SpirvModule::DecodeString(operands);
        if (!IsExtensionAllowed(extension, m_stage.stage)) Break("declares the SPIR-V extension " + extension);
        return;
      }
      case spv::OpExtInstImport:
        if (SpirvModule::DecodeString(operands.subspan(1)) == kGlslInstructions) m_glslInstructions = operand(0);
        return;
      case spv::OpMemoryModel:
        if (operand(1) != spv::MemoryModelGLSL450 ||
            (operand(0) != spv::AddressingModelLogical && operand(0) != spv::AddressingModelPhysicalStorageBuffer64)) {
          Break("asks for another memory model");
        }
        return;
      case spv::OpEntryPoint: m_entryPoint = operand(1); return;
      case spv::OpExecutionMode: return CheckExecutionMode(operands);
      case spv::OpExecutionModeId: return Break("declares an execution mode by ids");
      case spv::OpDecorationGroup:
      case spv::OpGroupDecorate:
      case spv::OpGroupMemberDecorate: return Break("decorates ids by groups");
      case spv::OpDecorateId:
      case spv::OpDecorateString: return CheckDecoration(operand(1));
      case spv::OpMemberDecorateString: return CheckDecoration(operand(2));
      case spv::OpDecorate:
        CheckDecoration(operand(1));
        if (operand(1) == spv::DecorationBlock) At(operand(0)).isBlock = true;
        if (operand(1) == spv::DecorationArrayStride) At(operand(0)).arrayStride = operand(2);
        if (operand(1) == spv::DecorationPatch) At(operand(0)).isPatch = true;
        if (operand(1) == spv::DecorationBuiltIn) {
          DeclareBuiltIn(At(operand(0)), operand(2));
          AddBuiltIn({operand(0), kWholeVariable, static_cast<spv::BuiltIn>(operand(2))});
        }
        return;
      case spv::OpMemberDecorate:  // structure, member, decoration, value
        CheckDecoration(operand(2));
        if (operand(2) == spv::DecorationOffset || operand(2) == spv::DecorationMatrixStride ||
            operand(2) == spv::DecorationRowMajor) {
          m_memberLayouts.push_back({operand(0), operand(1), static_cast<spv::Decoration>(operand(2)), operand(3)});
        }
        if (operand(2) == spv::DecorationBuiltIn) {
          DeclareBuiltIn(At(operand(0)), operand(3));
          AddBuiltIn({operand(0), operand(1), static_cast<spv::BuiltIn>(operand(3))});
        }
        return;
      case spv::OpTypeBool:  // as a variable holds it
        At(operand(0)).holdsNumbers = true;
        At(operand(0)).bytes = sizeof(uint32_t);
        At(operand(0)).components = 1;
        At(operand(0)).locations = 1;
        return;
      case spv::OpTypeInt:
      case spv::OpTypeFloat:  // result, width
        At(operand(0)).holdsNumbers = true;
        At(operand(0)).bytes = operand(1) / kBitsPerByte;
        At(operand(0)).components = operand(1) > kBitsPerComponent ? 2 : 1;
        At(operand(0)).locations = 1;
        At(operand(0)).holdsBytes = op == spv::OpTypeInt && operand(1) == kBitsPerByte;
        return;
      case spv::OpTypeAccelerationStructureKHR: At(operand(0)).isStructure = true; return;
      case spv::OpTypeForwardPointer: At(operand(0)).storage = operand(1); return;
      case spv::OpTypePointer: return DeclarePointer(operand(0), operand(1), operand(2));
      case spv::OpTypeStruct:
        ForEachBuiltIn(operand(0), [&](const BuiltInUse& builtIn) {
          if (builtIn.member + 1 < operands.size()) CheckBuiltInLength(builtIn, operands[builtIn.member + 1]);
        });
        CheckBlockOfBuiltIns(operand(0), operands.size() - 1);
        [[fallthrough]];
      case spv::OpTypeArray:
      case spv::OpTypeRuntimeArray:
      case spv::OpTypeVector:
      case spv::OpTypeMatrix:  // result, members or element
        At(operand(0)).holdsNumbers = op != spv::OpTypeRuntimeArray;
        for (size_t member = 1; member < operands.size(); ++member) {
          if (At(operands[member]).holdsReference) At(operand(0)).holdsReference = true;
          if (At(operands[member]).holdsBytes) At(operand(0)).holdsBytes = true;
          // A structure's operands are its members; other aggregates have one element, then a length or a count.
          const bool isElement = op == spv::OpTypeStruct || member == 1;
          if (isElement && !At(operands[member]).holdsNumbers) At(operand(0)).holdsNumbers = false;
          if (isElement) At(operand(0)).depth = std::max(At(operand(0)).depth, At(operands[member]).depth + 1);
        }
        if (At(operand(0)).depth > kDeepestType) {
          return Break("nests types in one another more than " + std::to_string(kDeepestType) + " deep");
        }
        return MeasureType(op, operands);
      case spv::OpConstant:
        At(operand(1)).isConstant = true;
        At(operand(1)).value = operand(2);
        return;
      case spv::OpConstantComposite:  // type, result, constituents
        if (operands.size() > 2) AddComposite(operand(1), operands.subspan(2));
        return;
      case spv::OpConstantNull: AddComposite(operand(1), Operands()); return;
      case spv::OpSpecConstantOp:  // type, result, operation, its operands
        // The device's compiler computes it when it makes the pipeline, in the host, where the lowest number divided
        // by -1 traps: the engine's switches are no numbers to divide.
        if (operands.size() > 2 && IsAmong(kDivisions, static_cast<spv::Op>(operand(2)))) {
          Break("divides the value of a specialization constant, which the device's compiler would compute as it "
                "makes the pipeline");
        }
        return;
      case spv::OpUndef: return CheckUndefined(operand(0));
      case spv::OpVariable:
        At(operand(1)).storage = operand(2);
        At(operand(1)).isGlobal = true;
        ForEachBuiltIn(operand(1), [&](const BuiltInUse& builtIn) {
          if (builtIn.member == kWholeVariable) CheckBuiltInLength(builtIn, At(operand(0)).pointee);
        });
        if (At(At(operand(0)).pointee).holdsUnwritable) At(operand(1)).holdsUnwritable = true;
        // A device takes them in a stage's own memory alone; between stages, the software device lost some.
        if ((operand(2) == spv::StorageClassInput || operand(2) == spv::StorageClassOutput) &&
            At(At(operand(0)).pointee).holdsBytes) {
          Break("declares an input or output of 8-bit integers, which no device passes between stages");
        }
        if (!IsAmong(kDeclarable, static_cast<spv::StorageClass>(operand(2)))) {
          Break("declares a global variable where client code has no use for one, as a ray payload or callable data");
        }
        return CountTheOneVariable(static_cast<spv::StorageClass>(operand(2)));
      default: return;
    }
  }

  static constexpr uint32_t kWholeVariable = ~0u;

  /// A decoration either describes an interface or a layout that the checks, the resource proof and the validator read,
  /// or relaxes precision. Any other (a promise of alignment, of a largest offset or of arithmetic that does not wrap,
  /// which the device's compiler would build on, or one that feeds transform feedback or a stream) refuses the stage.
  void CheckDecoration(uint32_t decoration) {
    if (!kAllowedDecorations.Holds(static_cast<spv::Decoration>(decoration)))
      Break("decorates an id with the decoration " + std::to_string(decoration) + ", which the engine does not allow");
  }

  /// An array of resources that the code reads, of arrays or not, takes a descriptor for each element.
  void CheckBoundArray(uint32_t type) {
    uint64_t elements = 1;
    for (uint32_t array = type; At(array).length != 0; array = At(array).element) {
      elements = SaturatingMultiply(elements, At(array).length);
    }
    if (elements > kLargestBoundArray) {
      Break("declares an array of " + std::to_string(elements) + " resources, more than the " +
            std::to_string(kLargestBoundArray) + " that client code may bind as one");
    }
  }

  /// What a ray brings into a hit stage is one variable of each of these; a second of either is no valid module, though
  /// neither the compiler nor the validation layer says so, and the software device lays both over the same memory.
  void CountTheOneVariable(spv::StorageClass storage) {
    const bool isPayload = storage == spv::StorageClassIncomingRayPayloadKHR;
    if (!isPayload && storage != spv::StorageClassHitAttributeKHR) return;
    if (++(isPayload ? m_incomingPayloads : m_hitAttributes) > 1) {
      Break(std::string("declares a second ") + (isPayload ? "incoming ray payload" : "set of hit attributes") +
            ", where a stage may have only one");
    }
  }

  /// A built-in that decorates a variable, or a member of a structure.
  struct BuiltInUse {
    uint32_t target;
    uint32_t member;  ///< kWholeVariable for a variable
    spv::BuiltIn builtIn;
    uint32_t before = 0;  ///< the target's one before it in m_builtIns, plus 1
  };

  /// Each target's built-ins are listed from its Id, so that each declaration finds its own in a step: a module can
  /// hold tens of thousands of both.
  void AddBuiltIn(BuiltInUse use) {
    use.before = std::exchange(At(use.target).builtIns, static_cast<uint32_t>(m_builtIns.size() + 1));
    m_builtIns.push_back(use);
  }

  template <class Visit>
  void ForEachBuiltIn(uint32_t target, Visit&& visit) {
    for (uint32_t at = At(target).builtIns; at != 0 && at <= m_builtIns.size(); at = m_builtIns[at - 1].before) {
      visit(m_builtIns[at - 1]);
    }
  }

  /// The built-in arrays that the device passes hold no more elements than it allows: glslang sizes them by the largest
  /// index that the code names.
  void CheckBuiltInLength(const BuiltInUse& use, uint32_t type) {
    const spv::BuiltIn builtIn = use.builtIn;
    const StageLimits& limits = m_stage.limits;
    const auto rule = std::ranges::find(kBuiltInArrays, builtIn, &BuiltInArray::builtIn);
    if (rule == std::end(kBuiltInArrays)) return;
    // An input or output of each vertex of a primitive or patch is an array of such arrays.
    const Id* array = &At(type);
    if (At(array->element).length != 0) array = &At(array->element);
    if (array->length > limits.*rule->limit) {
      Break(std::string("declares ") + rule->name + " of " + std::to_string(array->length) +
            " elements, more than the " + std::to_string(limits.*rule->limit) + " that the device allows");
    }
    if (builtIn == spv::BuiltInClipDistance || builtIn == spv::BuiltInCullDistance) {
      const uint32_t before = std::exchange(At(use.target).distances, static_cast<uint32_t>(m_distances.size() + 1));
      m_distances.push_back({use.target, use.member, builtIn == spv::BuiltInClipDistance, array->length, before});
    }
  }

  /// Clip or cull distances, as a variable or a member of a block of built-ins.
  struct Distances {
    uint32_t target;
    uint32_t member;  ///< kWholeVariable for a variable
    bool isClip;
    uint32_t length;
    uint32_t before = 0;  ///< the target's one before it in m_distances, plus 1
    bool isUsed = false;
  };

  /// Code reaches clip or cull distances from the variable `base`, by a load or by the access chain of `operands`.
  void SeeDistancesUsed(uint32_t base, Operands operands) {
    if (m_distances.empty()) return;
    const uint32_t pointee = At(At(base).type).pointee;
    // A block of each vertex of a primitive or patch is an array of blocks; the chain steps over a vertex first.
    const bool isArrayed = At(pointee).element != 0;
    const uint32_t block = isArrayed ? At(pointee).element : pointee;
    const size_t memberAt = isArrayed ? 4 : 3;
    const bool namesMember = memberAt < operands.size() && At(operands[memberAt]).isConstant;
    // Of the distances that decorate the variable itself, or the member of its block that the chain names.
    const auto seeUsed = [&](uint32_t target, bool isVariable) {
      for (uint32_t at = At(target).distances; at != 0 && at <= m_distances.size(); at = m_distances[at - 1].before) {
        Distances& distances = m_distances[at - 1];
        distances.isUsed |= isVariable ? distances.member == kWholeVariable
                                       : namesMember && distances.member == At(operands[memberAt]).value;
      }
    };
    seeUsed(base, true);
    if (block != base) seeUsed(block, false);
  }

  /// The members of a block of each vertex's built-ins, in the order that glslang declares them in every stage.
  static constexpr spv::BuiltIn kVertexBuiltIns[] = {spv::BuiltInPosition, spv::BuiltInPointSize,
                                                     spv::BuiltInClipDistance, spv::BuiltInCullDistance};

  /// Stages pass a vertex's built-ins in blocks that must match: the engine's stages declare all of them, so a client's
  /// stage that redeclares the block with fewer, or in another order, would not match the stage next to it.
  void CheckBlockOfBuiltIns(uint32_t structure, size_t memberCount) {
    if (At(structure).builtIns == 0) return;
    std::vector<spv::BuiltIn> members(memberCount, spv::BuiltInMax);
    bool isBlockOfBuiltIns = false;
    ForEachBuiltIn(structure, [&](const BuiltInUse& builtIn) {
      if (builtIn.member == kWholeVariable || builtIn.member >= memberCount) return;
      members[builtIn.member] = builtIn.builtIn;
      isBlockOfBuiltIns |= IsAmong(kVertexBuiltIns, builtIn.builtIn);
    });
    if (isBlockOfBuiltIns && !std::ranges::equal(members, kVertexBuiltIns)) {
      Break("redeclares the block of a vertex's built-ins with other members than the stages next to it have");
    }
  }

  /// The device also bounds the two together, of those that the stage uses: glslang declares both in every block of
  /// built-ins, used or not.
  void CheckClipAndCullDistances() {
    uint32_t clip = 0, cull = 0;
    for (const Distances& distances : m_distances) {
      uint32_t& most = distances.isClip ? clip : cull;
      if (distances.isUsed) most = std::max(most, distances.length);
    }
    const uint32_t limit = m_stage.limits.clipAndCullDistances;
    if (clip + cull > limit) {
      Break("uses " + std::to_string(clip) + " clip and " + std::to_string(cull) + " cull distances, more than the " +
            std::to_string(limit) + " that the device allows together");
    }
  }

  static void DeclareBuiltIn(Id& target, uint32_t builtIn) {
    target.isBuiltIn = true;
    if (!IsAmong(kWritableBuiltIns, static_cast<spv::BuiltIn>(builtIn))) target.holdsUnwritable = true;
  }

  /// Execution modes precede the types, and their numbers are checked at once.
  void CheckExecutionMode(Operands operands) {
    // Entry point, mode, numbers.
    const auto mode = operands.size() > 1 ? static_cast<spv::ExecutionMode>(operands[1]) : spv::ExecutionModeMax;
    const auto rule = std::ranges::find(kClientExecutionModes, mode, &ExecutionModeRule::mode);
    const std::string name = rule == std::end(kClientExecutionModes) ? std::to_string(mode) : rule->name;
    if (rule == std::end(kClientExecutionModes) || (rule->stages & vShader::Bit(m_stage.stage)) == 0) {
      return Break("declares the execution mode " + name + ", which the engine does not allow for this stage");
    }
    const uint32_t value = operands.size() > 2 ? operands[2] : 0;
    const StageLimits& limits = m_stage.limits;
    const uint32_t limit = rule->bound == ModeBound::Invocations      ? limits.geometryInvocations
                           : rule->bound == ModeBound::OutputVertices ? limits.outputVertices
                                                                      : value;
    if (value > limit) {
      Break("declares the execution mode " + name + " " + std::to_string(value) + ", more than the " +
            std::to_string(limit) + " that the device allows");
    }
    if (rule->bound == ModeBound::OutputVertices) m_outputVertices = value;
  }

  static constexpr uint32_t kBitsPerByte = 8;
  static constexpr uint32_t kBitsPerComponent = 32;
  static constexpr uint32_t kComponentsPerLocation = 4;
  static constexpr uint64_t kMaxVariableBytes = 16 * 1024;

  struct Matrix {
    uint32_t type;
    uint32_t columns;
    uint32_t rows;
  };

  struct MemberLayout {
    uint32_t structure;
    uint32_t member;
    spv::Decoration decoration;
    uint32_t value;
  };

  /// The layouts of a structure's members that its decorations gave so far, in their order. Those given since a
  /// structure last asked are merged in by structure, in their order: each structure's members were looked for among
  /// all.
  std::span<const MemberLayout> LayoutsOf(uint32_t structure) {
    const auto isBefore = [](const MemberLayout& left, const MemberLayout& right) {
      return left.structure < right.structure;
    };
    if (m_sortedLayouts != m_memberLayouts.size()) {
      const auto given = m_memberLayouts.begin() + static_cast<std::ptrdiff_t>(m_sortedLayouts);
      std::stable_sort(given, m_memberLayouts.end(), isBefore);
      std::inplace_merge(m_memberLayouts.begin(), given, m_memberLayouts.end(), isBefore);
      m_sortedLayouts = m_memberLayouts.size();
    }
    const MemberLayout asked{.structure = structure};
    const auto [first, last] = std::equal_range(m_memberLayouts.begin(), m_memberLayouts.end(), asked, isBefore);
    return {first, last};
  }

  /// How far a type reaches as a block lays it out, or as it is declared where nothing lays it out. Decorations precede
  /// types, and a type its users.
  void MeasureType(spv::Op op, Operands operands) {
    Id& type = At(operands[0]);
    const Id& element = At(operands.size() > 1 ? operands[1] : 0);
    const uint32_t count = operands.size() > 2 ? operands[2] : 0;
    switch (op) {
      case spv::OpTypeVector:
        type.bytes = SaturatingMultiply(element.bytes, count);
        type.components = SaturatingMultiply(element.components, count);
        // A location holds four 32-bit components; a vector of three or four 64-bit ones takes two.
        type.locations = type.components > kComponentsPerLocation ? 2 : 1;
        return;
      case spv::OpTypeMatrix:  // a member's MatrixStride may widen it
        type.bytes = SaturatingMultiply(element.bytes, count);
        type.components = SaturatingMultiply(element.components, count);
        type.locations = SaturatingMultiply(element.locations, count);
        m_matrices.push_back({operands[0], count, static_cast<uint32_t>(element.components)});
        type.matrix = static_cast<uint32_t>(m_matrices.size());
        return;
      case spv::OpTypeArray:
        // A length that the pipeline chooses would escape both the bounds of the indices and those of the sizes.
        if (!At(count).isConstant) return Break("declares an array whose length is no constant of its code");
        type.bytes = SaturatingMultiply(std::max<uint64_t>(type.arrayStride, element.bytes), At(count).value);
        type.components = SaturatingMultiply(element.components, At(count).value);
        type.locations = SaturatingMultiply(element.locations, At(count).value);
        type.element = operands[1];
        type.length = At(count).value;
        type.isBuiltIn = element.isBuiltIn;
        type.holdsUnwritable = element.holdsUnwritable;
        return;
      case spv::OpTypeRuntimeArray:
        type.bytes = kUnbounded;
        type.components = element.components;
        type.locations = element.locations;
        type.element = operands[1];
        type.hasNoLength = true;
        return;
      default: break;
    }
    uint64_t end = 0;  // of the members so far
    // Each member's decorations, read in one pass: a structure can have tens of thousands of both.
    struct Placed {
      std::optional<uint64_t> offset;
      uint32_t matrixStride = 0;
      bool isRowMajor = false;
    };
    const std::span<const MemberLayout> layouts = LayoutsOf(operands[0]);
    std::vector<Placed> placed(layouts.empty() ? 0 : operands.size() - 1);
    for (const MemberLayout& layout : layouts) {
      if (layout.member >= placed.size()) continue;
      Placed& at = placed[layout.member];
      if (layout.decoration == spv::DecorationOffset) at.offset = layout.value;
      if (layout.decoration == spv::DecorationMatrixStride) at.matrixStride = layout.value;
      if (layout.decoration == spv::DecorationRowMajor) at.isRowMajor = true;
    }
    for (size_t member = 1; member < operands.size(); ++member) {
      // Where no Offset places the member, it follows the one before.
      const auto [placedAt, matrixStride, isRowMajor] = member - 1 < placed.size() ? placed[member - 1] : Placed();
      const uint64_t offset = placedAt.value_or(end);
      uint64_t bytes = At(operands[member]).bytes;
      // The stride sets apart a matrix's columns, or its rows where it is stored by rows.
      if (const Matrix* matrix = FindMatrix(operands[member]); matrix && matrixStride != 0) {
        bytes = SaturatingMultiply(matrixStride, isRowMajor ? matrix->rows : matrix->columns);
      }
      end = SaturatingAdd(offset, bytes);
      type.bytes = std::max(type.bytes, end);
      type.components = SaturatingAdd(type.components, At(operands[member]).components);
      type.locations = SaturatingAdd(type.locations, At(operands[member]).locations);
      if (At(operands[member]).holdsUnwritable) type.holdsUnwritable = true;
    }
  }

  /// Of a matrix type, which a member's MatrixStride lays out. An array's stride covers its matrices.
  const Matrix* FindMatrix(uint32_t type) {
    const uint32_t matrix = At(type).matrix;
    return matrix != 0 && matrix <= m_matrices.size() ? &m_matrices[matrix - 1] : nullptr;
  }

  /// Every variable of the stage's own is small, and every constant block that the code reads, of those bound as
  /// uniforms and those that the engine reads through its references, lies within what the engine allocates.
  void CheckGlobalSizes() {
    Interface interface;
    for (const Id& variable : m_ids) {
      if (!variable.isGlobal) continue;
      const Id& pointer = At(variable.type);
      CheckOwnSize(static_cast<spv::StorageClass>(pointer.storage), At(pointer.pointee).bytes);
      interface.Add(*this, variable);
      // What the code does not read, the linker does not bind.
      if (variable.isRead && IsAmong(kBound, static_cast<spv::StorageClass>(pointer.storage)))
        CheckBoundArray(pointer.pointee);
      if (!m_stage.blockBytes || !variable.isRead) continue;
      if (pointer.storage == spv::StorageClassUniform) {
        CheckBlockSize(pointer.pointee);
      } else if (variable.isEngineBlock) {
        CheckBlockSize(At(pointer.pointee).pointee);
      }
    }
    CheckInterface(interface);
  }

  /// What a stage's inputs and outputs that are not built in take.
  struct Interface {
    /// A location holds four 32-bit components. The device bounds both; the linker gives each variable locations of
    /// its own, so a float takes a whole one.
    struct Use {
      uint64_t components = 0;
      uint64_t locations = 0;
    };
    Use inputs;
    Use outputs;
    Use patch;
    /// The components of every input, and of every output, built in or not, of each vertex and of the patch.
    uint64_t allInputComponents = 0;
    uint64_t allOutputComponents = 0;

    void Add(AllowList& list, const Id& variable) {
      const auto storage = static_cast<spv::StorageClass>(list.At(variable.type).storage);
      const Id& type = list.At(list.At(variable.type).pointee);
      if (storage != spv::StorageClassInput && storage != spv::StorageClassOutput) return;
      const Stage stage = list.m_stage.stage;
      const bool isInput = storage == spv::StorageClassInput;
      // These hold one element for each vertex of a primitive or patch.
      const bool isArrayed =
          !variable.isPatch &&
          ((isInput && (stage == Stage::Geometry || stage == Stage::TessControl || stage == Stage::TessEvaluation)) ||
           (!isInput && stage == Stage::TessControl));
      const Id& taken = isArrayed && type.element ? list.At(type.element) : type;
      uint64_t& all = isInput ? allInputComponents : allOutputComponents;
      all = SaturatingAdd(all, taken.components);
      if (variable.isBuiltIn || type.isBuiltIn) return;
      Use& total = variable.isPatch ? patch : isInput ? inputs : outputs;
      total.components = SaturatingAdd(total.components, taken.components);
      total.locations = SaturatingAdd(total.locations, taken.locations);
    }
  };

  void CheckInterface(const Interface& interface) {
    const StageLimits& limits = m_stage.limits;
    const auto check = [&](uint64_t count, uint32_t limit, const char* what) {
      if (count > limit) {
        Break("has " + std::to_string(count) + " " + what + ", more than the " + std::to_string(limit) +
              " that the device allows");
      }
    };
    // A driver lays the interface out by locations; past the last that the device has, it writes past its arrays.
    // The linker places a patch's variables after those of each vertex, in the same numbers.
    const Stage stage = m_stage.stage;
    const uint64_t patchInputs = stage == Stage::TessEvaluation ? interface.patch.locations : 0;
    const uint64_t patchOutputs = stage == Stage::TessControl ? interface.patch.locations : 0;
    check(SaturatingAdd(interface.inputs.locations, patchInputs), limits.inputComponents / kComponentsPerLocation,
          "locations of inputs");
    check(SaturatingAdd(interface.outputs.locations, patchOutputs), limits.outputComponents / kComponentsPerLocation,
          "locations of outputs");
    check(interface.patch.locations, limits.patchComponents / kComponentsPerLocation,
          "locations of inputs or outputs of a patch");
    // The validation layer holds a tessellation stage's built-ins and patch to the limit of each vertex too.
    if (stage == Stage::TessControl || stage == Stage::TessEvaluation) {
      check(interface.allInputComponents, limits.inputComponents, "components of inputs, built-ins included");
      check(interface.allOutputComponents, limits.outputComponents, "components of outputs, built-ins included");
    }
    if (stage == Stage::Geometry) {
      check(SaturatingMultiply(interface.outputs.components, m_outputVertices), limits.geometryTotalComponents,
            "components of outputs for each primitive");
    }
  }

  /// What the engine's rays carry into a hit stage: the colour that its own hit stage returns, and the barycentrics of
  /// a triangle. Past them lies the stack of the stage that traced the ray.
  static constexpr uint64_t kMaxPayloadBytes = 4 * sizeof(float);
  static constexpr uint64_t kMaxHitAttributeBytes = 2 * sizeof(float);

  void CheckOwnSize(spv::StorageClass storage, uint64_t bytes) {
    switch (storage) {
      case spv::StorageClassPrivate: return CheckVariableSize(bytes);
      case spv::StorageClassIncomingRayPayloadKHR:
        if (bytes > kMaxPayloadBytes) {
          Break("takes a ray payload of " + std::to_string(bytes) + " bytes, more than the " +
                std::to_string(kMaxPayloadBytes) + " that the engine's rays carry");
        }
        return;
      case spv::StorageClassHitAttributeKHR:
        if (bytes > kMaxHitAttributeBytes) {
          Break("declares hit attributes of " + std::to_string(bytes) + " bytes, more than the " +
                std::to_string(kMaxHitAttributeBytes) + " of a triangle's");
        }
        return;
      default: return;
    }
  }

  /// A driver keeps the variables of every invocation that it runs at once, on a stack of its own.
  void CheckVariableSize(uint64_t bytes) {
    if (bytes > kMaxVariableBytes) {
      Break("declares a variable of " + (bytes == kUnbounded ? std::string("unbounded size") : std::to_string(bytes)) +
            " bytes, more than the " + std::to_string(kMaxVariableBytes) + " that a variable may have");
    }
  }

  void CheckBlockSize(uint32_t type) {
    const Id& block = At(type);
    if (!block.isBlock) return;
    const std::string name = NameOf(type);
    const std::optional<uint32_t> allocated = m_stage.blockBytes(name);
    if (!allocated) return Break("declares the constant block " + name + ", which the engine does not allocate");
    if (block.bytes == kUnbounded) return Break("reads the constant block " + name + " without an end");
    if (block.bytes > *allocated) {
      Break("reads the constant block " + name + " to byte " + std::to_string(block.bytes) + ", past the " +
            std::to_string(*allocated) + " that the engine allocates for it");
    } else if (block.bytes > vConstantsBlock::kMaxSize) {
      Break("reads the constant block " + name + " to byte " + std::to_string(block.bytes) + ", past the " +
            std::to_string(vConstantsBlock::kMaxSize) + " of the largest block that the engine binds");
    }
  }

  void DeclarePointer(uint32_t type, uint32_t storage, uint32_t pointee) {
    Id& pointer = At(type);
    pointer.storage = storage;
    pointer.pointee = pointee;
    if (storage == spv::StorageClassPhysicalStorageBuffer) pointer.holdsReference = true;
  }

  /// The module's first name for `id`, or nothing.
  std::string NameOf(uint32_t id) const { return m_module.FirstName(id); }

  /// The debug names precede the code, which starts at the first function, the instruction at `position`.
  void DeclareFunction(uint32_t id, size_t position) {
    if (!m_isInCode) m_codeStart = position;
    m_isInCode = true;
    std::string name = NameOf(id);
    const bool isAddressing = !name.empty() && m_stage.isAddressing && m_stage.isAddressing(name);
    m_functions.push_back({std::move(name), isAddressing, id == m_entryPoint});
    At(id).function = static_cast<uint32_t>(m_functions.size());
  }

  /// A function that the module calls but does not define is none that the engine lets clients call.
  const Function* FindFunction(uint32_t id) {
    const uint32_t index = At(id).function;
    return index == 0 ? nullptr : &m_functions[index - 1];
  }

  /// A variable that holds a reference is an engine block's when the engine's own addressing code, and nothing else,
  /// points it somewhere: client code can store no reference, and its own such variables are never pointed anywhere.
  void FindEngineBlocks() {
    const Function* function = nullptr;
    for (const ParsedModule::Instruction& instruction : m_module.Instructions().subspan(m_codeStart)) {
      if (instruction.op == spv::OpFunction) function = &m_functions[At(instruction.result).function - 1];
      if (instruction.op != spv::OpStore || instruction.words.size() < 2) continue;
      Id& variable = At(instruction.words[1]);
      if (variable.isGlobal && function->isAddressing &&
          At(At(variable.type).pointee).holdsReference) {
        variable.isEngineBlock = true;
      }
    }
  }

  void Check(const ParsedModule::Instruction& instruction) {
    const auto op = static_cast<spv::Op>(instruction.op);
    const Operands operands = instruction.Operands();
    const auto operand = [&](size_t index) { return index < operands.size() ? operands[index] : 0; };
    const InstructionRule rule = kClientInstructionTable.Find(op);
    if (rule.use == Use::Refused && IsAmong(kTraces, op))
      return Break("traces a ray, or calls a shader, from a hit shader");
    if (rule.use == Use::Refused && IsAmong(kEndsRays, op)) {
      return Break("ends the ray at a hit that need not be the nearest, where it would hide what other materials show "
                   "in front of it");
    }
    if (rule.use == Use::Refused) return Break(std::string("uses the instruction ") + spvOpcodeString(op));
    if ((rule.stages & vShader::Bit(m_stage.stage)) == 0) {
      return Break(std::string("uses the instruction ") + spvOpcodeString(op) + ", which its stage may not");
    }
    if (instruction.type != 0 && !CheckResult(rule.use, operand(0), operand(1), operand(2))) return;
    if (op == spv::OpUndef) return CheckUndefined(operand(0));

    switch (rule.use) {
      case Use::Structure:
        if (op == spv::OpFunction && At(operand(0)).holdsReference) return Break("returns a reference");
        return;
      case Use::Load: SeeDistancesUsed(operand(2), {}); return CheckRead(operand(2));
      case Use::Store:
        if (TypeOf(operand(1)).holdsReference) return Break("stores a reference");
        return CheckWrite(operand(0));
      case Use::Copy: CheckRead(operand(1)); return CheckWrite(operand(0));
      case Use::Access:
        if (!kReadableStorage.Holds(static_cast<spv::StorageClass>(StorageOf(operand(2))))) {
          return Break("reaches into memory that the engine does not give it");
        }
        CheckBufferOwner(operand(2));
        if (IndexesUnboundedBindings(operand(2)) && !IsEnginesFunction()) {
          return Break(
              "indexes an array of textures that has no length, which only the engine's vTexture and "
              "vTextureLod may");
        }
        CheckBindingOwner(operand(2));
        At(operand(1)).holdsUnwritable = At(operand(2)).holdsUnwritable;
        SeeDistancesUsed(operand(2), operands);
        return;
      case Use::Call: return CheckCall(operands);
      case Use::Variable:
        if (operand(2) != spv::StorageClassFunction) return Break("declares a variable where it may not");
        if (At(At(operand(0)).pointee).holdsReference) return Break("declares a variable of a reference type");
        return CheckVariableSize(At(At(operand(0)).pointee).bytes);
      case Use::Parameter: return CheckPassed(operand(1), "takes");
      case Use::Extended: return CheckExtended(operands);
      case Use::Length:
        if (StorageOf(operand(2)) != spv::StorageClassStorageBuffer) Break("measures memory that is no buffer");
        return CheckBufferOwner(operand(2));
      case Use::Value:
        if (op == spv::OpBitcast && TypeOf(operand(2)).holdsReference) Break("turns a reference into a number");
        if (GivesAHint(op, operands)) Break("gives a loop or a branch a hint, which the device would take on trust");
        return;
      case Use::Image: return CheckImageOffsets(op, operands);
      case Use::Refused: return;
    }
  }

  /// Whether a merge tells the device's compiler how to treat its loop or branch. A hint such as a loop's count of
  /// iterations is a promise the device may build on, and GLSL gives client code no way to make one.
  static bool GivesAHint(spv::Op op, Operands operands) {
    constexpr size_t kLoopControl = 2;       // after the merge and the continue target
    constexpr size_t kSelectionControl = 1;  // after the merge
    if (op == spv::OpLoopMerge)
      return operands.size() != kLoopControl + 1 || operands[kLoopControl] != spv::LoopControlMaskNone;
    if (op == spv::OpSelectionMerge)
      return operands.size() != kSelectionControl + 1 || operands[kSelectionControl] != spv::SelectionControlMaskNone;
    return false;
  }

  /// Where the image operands of a sample, fetch, read or gather start, after what they sample and where.
  static size_t ImageOperandsAt(spv::Op op) {
    switch (op) {
      case spv::OpImageSampleImplicitLod:
      case spv::OpImageSampleExplicitLod:
      case spv::OpImageSampleProjImplicitLod:
      case spv::OpImageSampleProjExplicitLod:
      case spv::OpImageFetch:
      case spv::OpImageRead: return 4;  // type, result, image, coordinate
      case spv::OpImageSampleDrefImplicitLod:
      case spv::OpImageSampleDrefExplicitLod:
      case spv::OpImageSampleProjDrefImplicitLod:
      case spv::OpImageSampleProjDrefExplicitLod:
      case spv::OpImageGather:
      case spv::OpImageDrefGather: return 5;  // and a depth reference or a component
      default: return 0;
    }
  }

  /// Offsets that the device does not take are no valid module, and one that the code computes could be any: a gather
  /// may be offset by constants within the device's limits, anything else by the constants that glslang checks.
  void CheckImageOffsets(spv::Op op, Operands operands) {
    const size_t maskAt = ImageOperandsAt(op);
    if (maskAt == 0 || maskAt >= operands.size()) return;
    const uint32_t mask = operands[maskAt];
    const bool isGather = op == spv::OpImageGather || op == spv::OpImageDrefGather;
    const StageLimits& limits = m_stage.limits;
    const int32_t least = isGather ? limits.minTexelGatherOffset : limits.minTexelOffset;
    const int32_t most = isGather ? limits.maxTexelGatherOffset : limits.maxTexelOffset;
    // The operands follow the mask in the order of its bits; each bit takes one, but a gradient two.
    size_t at = maskAt + 1;
    for (uint32_t bit = 1; bit != 0 && bit <= mask && at < operands.size(); bit <<= 1) {
      if ((mask & bit) == 0) continue;
      const bool isOffset = bit == spv::ImageOperandsConstOffsetMask || bit == spv::ImageOperandsOffsetMask ||
                            bit == spv::ImageOperandsConstOffsetsMask;
      if (isOffset && !IsConstantWithin(operands[at], least, most)) {
        return Break("offsets what an image instruction reads by other than constants from " + std::to_string(least) +
                     " to " + std::to_string(most) + ", the device's limits");
      }
      at += bit == spv::ImageOperandsGradMask ? 2 : HasNoOperand(bit) ? 0 : 1;
    }
  }

  static bool HasNoOperand(uint32_t bit) {
    constexpr spv::ImageOperandsMask kWithoutOperand[] = {
        spv::ImageOperandsNonPrivateTexelMask, spv::ImageOperandsVolatileTexelMask, spv::ImageOperandsSignExtendMask,
        spv::ImageOperandsZeroExtendMask, spv::ImageOperandsNontemporalMask};
    return IsAmong(kWithoutOperand, static_cast<spv::ImageOperandsMask>(bit));
  }

  void AddComposite(uint32_t id, Operands constituents) {
    At(id).composite = static_cast<uint32_t>(m_composites.size() + 1);
    m_composites.push_back(constituents);
  }

  /// A constant integer, or a composite of them, every one of which lies in the range.
  bool IsConstantWithin(uint32_t id, int32_t least, int32_t most) {
    if (At(id).isConstant) {
      const auto value = static_cast<int32_t>(At(id).value);
      return value >= least && value <= most;
    }
    const uint32_t composite = At(id).composite;
    if (composite == 0 || composite > m_composites.size()) return false;
    return std::ranges::all_of(m_composites[composite - 1],
                               [&](uint32_t constituent) { return IsConstantWithin(constituent, least, most); });
  }

  /// An array of textures, samplers or images without a length is as long as the engine binds it, which the code
  /// cannot know: only the engine's own functions index it, which the linker keeps within what it binds. A buffer's
  /// array without a length is the device's to bound.
  bool IndexesUnboundedBindings(uint32_t base) {
    return StorageOf(base) == spv::StorageClassUniformConstant && At(TypeOf(base).pointee).hasNoLength;
  }

  bool IsEnginesFunction() {
    std::optional<bool>& isEngines = m_function->isEngines;
    if (!isEngines) isEngines = !m_function->name.empty() && m_stage.isEngines && m_stage.isEngines(m_function->name);
    return *isEngines;
  }

  /// No value of a reference type, or a pointer chosen at run time, but the engine's blocks and pointers into them.
  /// An undefined texture, sampler or image is a descriptor that no binding holds, which the software device's compiler
  /// ended the host on; the validator lets one through.
  void CheckUndefined(uint32_t type) {
    if (!At(type).holdsNumbers) Break("makes an undefined value of a type that holds no numbers");
  }

  bool CheckResult(Use use, uint32_t type, uint32_t result, uint32_t base) {
    const Id& resultType = At(type);
    if (use == Use::Load && At(base).isEngineBlock) {
      At(result).reachesBlock = true;
      return true;
    }
    if (use == Use::Access && At(base).reachesBlock) {
      At(result).reachesBlock = true;
      return true;
    }
    if (resultType.holdsReference) {
      Break(use == Use::Variable    ? "declares a variable of a reference type"
            : use == Use::Parameter ? "takes a parameter of a reference type"
                                    : "makes a value of a reference type");
      return false;
    }
    const bool isPointer = resultType.storage != kNoStorage;
    if (isPointer && use != Use::Access && use != Use::Variable && use != Use::Parameter) {
      Break("chooses between pointers");
      return false;
    }
    return true;
  }

  /// The engine's buffers of a hit stage, the shader record among them, hold every material's record and every object's
  /// addresses, which only the engine's own functions read. A buffer of the client's own file has nothing bound to it
  /// in a hit stage: the rays' program binds one set of buffers for every material's hit group, and a material gives
  /// its hit group only its constants and its textures.
  void CheckBufferOwner(uint32_t base) {
    const auto storage = static_cast<spv::StorageClass>(StorageOf(base));
    const bool isBuffer =
        storage == spv::StorageClassStorageBuffer || storage == spv::StorageClassShaderRecordBufferKHR;
    if (!isBuffer || !At(base).isGlobal || (kHitStages & vShader::Bit(m_stage.stage)) == 0) return;
    if (IsEnginesFunction()) return;
    std::string name = NameOf(base);
    if (name.empty()) name = NameOf(TypeOf(base).pointee);
    const bool isClients = storage == spv::StorageClassStorageBuffer && !name.empty() && m_stage.isClientBuffer &&
                           m_stage.isClientBuffer(name);
    if (isClients) {
      return Break("reads the buffer " + name +
                   " of its file's STRUCTURED_BUFFER, which no material gives a hit stage: a hit stage reads only its "
                   "material's constants and textures");
    }
    Break("reads the engine's buffer " + (name.empty() ? std::string("without a name") : name) +
          ", which client code may not");
  }

  /// The textures, samplers and images of a hit stage are the rays' program's, one set for every material's hit group:
  /// the program's array of textures holds every material's, and glslang sizes an array that the code indexes only by
  /// constants, so that its length tells nothing. A hit stage samples its material's own through the engine's vTexture
  /// and vTextureLod, which take the texture's ID among the material's.
  void CheckBindingOwner(uint32_t base) {
    if ((kHitStages & vShader::Bit(m_stage.stage)) == 0 || StorageOf(base) != spv::StorageClassUniformConstant) return;
    // A trace is refused for what it is.
    const Id* element = &At(TypeOf(base).pointee);
    while (element->element != 0) element = &At(element->element);
    if (element->isStructure || IsEnginesFunction()) return;
    const std::string name = NameOf(base);
    Break("reads the binding " + (name.empty() ? std::string("without a name") : name) +
          " itself, which in a hit stage only the engine's vTexture and vTextureLod may: its bindings are the rays' "
          "program's, which every material's hit group shares");
  }

  void CheckRead(uint32_t pointer) {
    const auto storage = static_cast<spv::StorageClass>(StorageOf(pointer));
    if (!kReadableStorage.Holds(storage)) return Break("reads memory that the engine does not give it");
    CheckBufferOwner(pointer);
    CheckBindingOwner(pointer);
    if (storage == spv::StorageClassPhysicalStorageBuffer && !At(pointer).reachesBlock) {
      Break("reads through an address that the engine did not give it");
    }
    // An index into them is kept within the patch's vertices (SpirvModule::ClampPatchVertexIndices), a copy is not.
    const Id& variable = At(pointer);
    const bool isTessellation = m_stage.stage == Stage::TessControl || m_stage.stage == Stage::TessEvaluation;
    if (isTessellation && storage == spv::StorageClassInput && variable.isGlobal && !variable.isPatch &&
        At(At(variable.type).pointee).length != 0) {
      Break("copies an input of every vertex that the largest patch could have, past those of its own");
    }
  }

  void CheckWrite(uint32_t pointer) {
    if (At(pointer).holdsUnwritable) {
      return Break("writes a built-in output that would send what it draws elsewhere, as a layer or a viewport does");
    }
    const auto storage = static_cast<spv::StorageClass>(StorageOf(pointer));
    // The payload is the ray's, which every hit that it meets shares: written in an any-hit stage, it would reach the
    // closest-hit stage of another material that the ray meets nearer, whose code reads it as it comes in.
    if (storage == spv::StorageClassIncomingRayPayloadKHR && m_stage.stage == Stage::AnyHit) {
      return Break("writes the ray's payload from an any-hit stage, where it would reach the closest-hit stage of "
                   "another material");
    }
    const bool isWritable = kWritableStorage.Holds(storage) &&
                            (storage != spv::StorageClassHitAttributeKHR || m_stage.stage == Stage::Intersection);
    if (!isWritable) Break("writes to memory other than its outputs and its own variables");
  }

  void CheckPassed(uint32_t value, const char* verb) {
    const Id& type = TypeOf(value);
    if (type.holdsReference) return Break(std::string(verb) + " a reference");
    if (type.storage != kNoStorage && !IsAmong(kPassable, static_cast<spv::StorageClass>(type.storage))) {
      Break(std::string(verb) + " a pointer into memory that is not its own");
    }
  }

  void CheckCall(Operands operands) {
    if (operands.size() < 3) return Break("is no SPIR-V module that can be read");
    const Function* callee = FindFunction(operands[2]);
    if (!callee) return Break("calls a function that it does not define");
    const bool isWrapped = m_function->isEntryPoint && callee->name == kSourceMain;
    // The engine's vTexture of a hit stage turns the material's texture ID into the program's through its material.
    if (callee->isAddressing && !isWrapped && !IsEnginesFunction()) {
      return Break("calls " + std::string(ShortName(callee->name)) + ", which reads through addresses");
    }
    for (const uint32_t argument : operands.subspan(3)) CheckPassed(argument, "passes");
  }

  void CheckExtended(Operands operands) {
    // Type, result, set, instruction, operands.
    if (operands.size() < 4 || operands[2] != m_glslInstructions) {
      return Break("uses an extended instruction that is not GLSL's");
    }
    constexpr size_t kFirst = 4;
    switch (operands[3]) {
      case GLSLstd450Modf:
      case GLSLstd450Frexp:  // x, where to put the other part
        if (operands.size() > kFirst + 1) CheckWrite(operands[kFirst + 1]);
        return;
      case GLSLstd450InterpolateAtCentroid:
      case GLSLstd450InterpolateAtSample:
      case GLSLstd450InterpolateAtOffset:  // an input, then values
        if (operands.size() > kFirst && StorageOf(operands[kFirst]) != spv::StorageClassInput) {
          Break("interpolates what is no input");
        }
        // The sample indexes the device's sample positions (SpirvModule::ClampInterpolatedSamples).
        return;
      default: return;
    }
  }

  /// Code that would stall the device's compiler in the host: the module holds no lines, so the refusal names the
  /// function or the global variable.
  void CheckCodeCost() {
    namespace limits = compiler_limits;
    constexpr CodeCostLimits kLimits{.callDepth = limits::kCallDepth,
                                     .cost = limits::kCodeCost,
                                     .arrayComponents = limits::kOwnVariableBytes / sizeof(float),
                                     .branchNesting = limits::kBranchNesting};
    const std::optional<SpirvCostExcess> excess = FindSpirvCostPast(m_module, kLimits);
    if (!excess) return;
    const std::string where = excess->place.empty() ? std::string("a function without a name")
                              : excess->isGlobal    ? "the global variable " + excess->place
                                                    : "the function " + excess->place;
    switch (excess->limit) {
      case SpirvCostExcess::Limit::CallDepth:
        return Break("calls functions more than " + std::to_string(kLimits.callDepth) + " deep, in " + where);
      case SpirvCostExcess::Limit::CallCycle: return Break("calls functions in a cycle, in " + where);
      case SpirvCostExcess::Limit::Nesting:
        return Break("nests branches and loops more than " + std::to_string(kLimits.branchNesting) +
                     " deep with its calls written out, in " + where);
      case SpirvCostExcess::Limit::Tangled:
        return Break("holds branches too tangled to weigh in " + std::to_string(SpirvCostSteps(m_module.Words().size())) +
                     " steps, in " + where);
      case SpirvCostExcess::Limit::Cost:
        return Break("weighs " + std::to_string(excess->cost) + " with its calls and loops written out, more than the " +
                     std::to_string(kLimits.cost) + " that the device's compiler may take of a stage, in " + where);
    }
  }

  void Break(std::string rule) {
    if (m_broken) return;
    const std::string& function = m_function ? m_function->name : std::string();
    m_broken = function.empty() ? std::move(rule) : rule + ", in " + std::string(ShortName(function));
  }

  const ClientStage& m_stage;
  const ParsedModule& m_module;
  std::vector<Id> m_ids;  // by id
  /// Of m_ids, which At asks for every id that the checks read: their size() divides by the size of a record.
  uint32_t m_bound;
  Id m_outOfBounds;
  std::vector<MemberLayout> m_memberLayouts;
  size_t m_sortedLayouts = 0;  // of m_memberLayouts, sorted by structure
  std::vector<BuiltInUse> m_builtIns;
  std::vector<Matrix> m_matrices;
  std::vector<Function> m_functions;
  bool m_isInCode = false;
  size_t m_codeStart = 0;  // of the module's instructions: its first function's
  Function* m_function = nullptr;  // the one whose code is being checked
  uint32_t m_entryPoint = 0;
  uint32_t m_glslInstructions = ~0u;
  uint32_t m_outputVertices = 0;
  std::vector<Distances> m_distances;  // each variable's or block's listed from its Id
  std::vector<Operands> m_composites;  // constant composites, and null constants without parts, found from their Id
  uint32_t m_incomingPayloads = 0;
  uint32_t m_hitAttributes = 0;
  std::optional<std::string> m_broken;
};

}  // namespace

std::optional<std::string> FindBrokenCodeRule(const ClientStage& stage) {
  if (stage.module && stage.module->HoldsCode()) return AllowList(stage, *stage.module).Run();
  const std::optional<ParsedModule> module = ParsedModule::View(stage.words);
  if (!module) return "is no SPIR-V module that can be read";
  return AllowList(stage, *module).Run();
}

}  // namespace gfx
