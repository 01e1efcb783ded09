#include "graphics/vulkan/spirv/ClientCode.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include <glslang/Include/intermediate.h>
#include <glslang/MachineIndependent/localintermediate.h>
#include <spirv-tools/libspirv.h>
#include <glslang/SPIRV/spirv.hpp>

namespace gfx {
namespace {

using glslang::TOperator;

ClientCodeWitness s_witness = nullptr;

/// glslang numbers the strings of a stage from 0: the prologue, the source, the epilogue.
constexpr int kSourceString = 1;

constexpr TOperator kTreeConversions[] = {
    glslang::EOpConvUint64ToPtr,      glslang::EOpConvPtrToUint64,    glslang::EOpConvUvec2ToPtr,
    glslang::EOpConvPtrToUvec2,       glslang::EOpConstructReference, glslang::EOpConvUint64ToAccStruct,
    glslang::EOpConvUvec2ToAccStruct,
};

constexpr const char* kConversionRule = "converts between an integer and a reference, or between two references, at ";

constexpr spv::Op kCodeConversions[] = {spv::OpConvertUToPtr, spv::OpConvertPtrToU,
                                        spv::OpConvertUToAccelerationStructureKHR};

constexpr spv::Op kAtomics[] = {
    spv::OpAtomicLoad,
    spv::OpAtomicStore,
    spv::OpAtomicExchange,
    spv::OpAtomicCompareExchange,
    spv::OpAtomicCompareExchangeWeak,
    spv::OpAtomicIIncrement,
    spv::OpAtomicIDecrement,
    spv::OpAtomicIAdd,
    spv::OpAtomicISub,
    spv::OpAtomicSMin,
    spv::OpAtomicUMin,
    spv::OpAtomicSMax,
    spv::OpAtomicUMax,
    spv::OpAtomicAnd,
    spv::OpAtomicOr,
    spv::OpAtomicXor,
    spv::OpAtomicFlagTestAndSet,
    spv::OpAtomicFlagClear,
    spv::OpAtomicFMinEXT,
    spv::OpAtomicFMaxEXT,
    spv::OpAtomicFAddEXT,
};

constexpr std::pair<spv::Op, const char*> kForbiddenOperations[] = {
    {spv::OpImageWrite, "writes to an image"},
    {spv::OpImageTexelPointer, "takes the address of a texel"},
};

/// What a stage owns: it may write there.
constexpr spv::StorageClass kOwnMemory[] = {
    spv::StorageClassOutput,
    spv::StorageClassFunction,
    spv::StorageClassPrivate,
    spv::StorageClassRayPayloadKHR,
    spv::StorageClassIncomingRayPayloadKHR,
    spv::StorageClassHitAttributeKHR,
    spv::StorageClassCallableDataKHR,
    spv::StorageClassIncomingCallableDataKHR,
};

/// Let code reach memory through pointers that it computes.
constexpr std::pair<spv::Capability, const char*> kForbiddenCapabilities[] = {
    {spv::CapabilityVariablePointers, "asks for variable pointers"},
    {spv::CapabilityVariablePointersStorageBuffer, "asks for variable pointers"},
    {spv::CapabilityVulkanMemoryModel, "asks for another memory model"},
};

template <class T, size_t N>
bool IsAmong(const T (&table)[N], T value) {
  return std::ranges::find(table, value) != std::end(table);
}

/// Finds the first thing that the tree does outside the engine's addressing sections and may not: a conversion, or a
/// call to one of the addressing functions, which would convert whatever it is given.
class TreeScan : public glslang::TIntermTraverser {
 public:
  explicit TreeScan(const vShaderConcatenation& sections) : m_sections(sections) {}

  void Run(TIntermNode& root) {
    if (glslang::TIntermAggregate* globals = root.getAsAggregate()) {
      for (TIntermNode* node : globals->getSequence()) {
        const glslang::TIntermAggregate* function = node->getAsAggregate();
        if (function && function->getOp() == glslang::EOpFunction && MayAddress(function->getLoc())) {
          addressingFunctions.insert(function->getName().c_str());
        }
      }
    }
    root.traverse(this);
  }

  bool visitUnary(glslang::TVisit, glslang::TIntermUnary* node) override { return Note(*node); }
  /// glslang folds a conversion of a constant into a constant of the reference type.
  void visitConstantUnion(glslang::TIntermConstantUnion* node) override {
    const glslang::TBasicType type = node->getBasicType();
    if ((type == glslang::EbtReference || type == glslang::EbtAccStruct) && !MayAddress(node->getLoc())) {
      Break(kConversionRule, node->getLoc());
    }
  }
  bool visitAggregate(glslang::TVisit, glslang::TIntermAggregate* node) override {
    if (node->getOp() == glslang::EOpFunctionCall && !MayAddress(node->getLoc()) &&
        addressingFunctions.contains(node->getName().c_str())) {
      std::string name(node->getName().c_str());
      Break("calls " + name.substr(0, name.find('(')) + ", which reads through addresses, at ", node->getLoc());
    }
    return Note(*node);
  }

  std::optional<std::string> broken;
  std::unordered_set<std::string> addressingFunctions;  ///< by their names with parameter types, as SPIR-V has them

 private:
  bool Note(const glslang::TIntermOperator& node) {
    if (!IsAmong(kTreeConversions, node.getOp())) return true;
    if (MayAddress(node.getLoc())) return true;
    Break(kConversionRule, node.getLoc());
    return false;
  }

  bool MayAddress(const glslang::TSourceLoc& place) const {
    if (place.string != kSourceString) return false;
    const vShaderConcatenation::Section* section = m_sections.FindSection(static_cast<uint32_t>(place.line));
    return section && section->mayAddress;
  }

  void Break(const std::string& rule, const glslang::TSourceLoc& place) {
    if (broken) return;
    broken = rule + (place.string == kSourceString ? m_sections.DescribeLine(static_cast<uint32_t>(place.line))
                                                   : std::string("the stage's preamble"));
  }

  const vShaderConcatenation& m_sections;
};

/// What the compiled code does with memory, learnt in one pass: SPIR-V declares every type before its use.
class CodeScan {
 public:
  static std::optional<std::string> Run(std::span<const uint32_t> words, const MayConvert& mayConvert) {
    static const spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_2);
    CodeScan scan(mayConvert);
    const spv_result_t result =
        spvBinaryParse(context, &scan, words.data(), words.size(), nullptr, &CodeScan::OnInstruction, nullptr);
    if (result != SPV_SUCCESS && !scan.m_broken) return "is no SPIR-V module that can be read";
    return scan.m_broken;
  }

 private:
  explicit CodeScan(const MayConvert& mayConvert) : m_mayConvert(mayConvert) {}

  static spv_result_t OnInstruction(void* self, const spv_parsed_instruction_t* instruction) {
    auto& scan = *static_cast<CodeScan*>(self);
    scan.Visit(*instruction);
    return scan.m_broken ? SPV_ERROR_INVALID_BINARY : SPV_SUCCESS;
  }

  static uint32_t Operand(const spv_parsed_instruction_t& instruction, uint16_t index) {
    return index < instruction.num_operands ? instruction.words[instruction.operands[index].offset] : 0;
  }

  /// SPIR-V packs a string four characters to a word, the first in the lowest byte.
  static std::string LiteralString(const spv_parsed_instruction_t& instruction, uint16_t index) {
    std::string text;
    if (index >= instruction.num_operands) return text;
    const spv_parsed_operand_t& operand = instruction.operands[index];
    for (uint16_t word = 0; word < operand.num_words; ++word) {
      for (uint32_t byte = 0; byte < sizeof(uint32_t); ++byte) {
        const auto character = static_cast<char>(instruction.words[operand.offset + word] >> (byte * 8) & 0xFF);
        if (character == '\0') return text;
        text += character;
      }
    }
    return text;
  }

  bool IsPointer(uint32_t type) const { return m_pointerClasses.contains(type); }
  bool IsPointerValue(uint32_t value) const {
    const auto type = m_typeOf.find(value);
    return type != m_typeOf.end() && IsPointer(type->second);
  }

  void Visit(const spv_parsed_instruction_t& instruction) {
    const auto op = static_cast<spv::Op>(instruction.opcode);
    if (instruction.type_id && instruction.result_id) m_typeOf[instruction.result_id] = instruction.type_id;

    if (IsAmong(kAtomics, op)) return Break("uses an atomic operation");
    for (const auto& [forbidden, rule] : kForbiddenOperations) {
      if (op == forbidden) return Break(rule);
    }
    if (IsAmong(kCodeConversions, op)) NoteConversion();

    switch (op) {
      case spv::OpCapability:
        for (const auto& [capability, rule] : kForbiddenCapabilities) {
          if (Operand(instruction, 0) == capability) return Break(rule);
        }
        break;
      case spv::OpTypeForwardPointer:
        m_pointerClasses[Operand(instruction, 0)] = static_cast<spv::StorageClass>(Operand(instruction, 1));
        break;
      case spv::OpTypePointer:
        DeclarePointer(instruction.result_id, static_cast<spv::StorageClass>(Operand(instruction, 1)),
                       Operand(instruction, 2));
        break;
      case spv::OpTypeStruct:
      case spv::OpTypeArray:
      case spv::OpTypeRuntimeArray:
        for (uint16_t member = 1; member < instruction.num_operands; ++member) {
          if (m_holdReferences.contains(Operand(instruction, member))) m_holdReferences.insert(instruction.result_id);
        }
        break;
      case spv::OpBitcast:
        if (IsPointer(instruction.type_id) || IsPointerValue(Operand(instruction, 2))) NoteConversion();
        break;
      case spv::OpName: m_names[Operand(instruction, 0)] = LiteralString(instruction, 1); break;
      case spv::OpFunction: m_function = instruction.result_id; break;
      case spv::OpStore:
      case spv::OpCopyMemory:
      case spv::OpCopyMemorySized:
        CheckTarget(Operand(instruction, 0));  // the target comes first
        break;
      default: break;
    }
  }

  void DeclarePointer(uint32_t type, spv::StorageClass storage, uint32_t pointee) {
    m_pointerClasses[type] = storage;
    if (storage == spv::StorageClassPhysicalStorageBuffer) m_holdReferences.insert(type);
    // A reference that code could load from memory it does not own could hold any address.
    const bool isOwn = storage == spv::StorageClassFunction || storage == spv::StorageClassPrivate;
    if (m_holdReferences.contains(pointee) && !isOwn) Break("keeps a reference in memory that it does not own");
  }

  void CheckTarget(uint32_t pointer) {
    const auto type = m_typeOf.find(pointer);
    const auto storage = type == m_typeOf.end() ? m_pointerClasses.end() : m_pointerClasses.find(type->second);
    if (storage == m_pointerClasses.end()) return Break("writes through a pointer of unknown kind");
    if (!IsAmong(kOwnMemory, storage->second)) Break("writes to memory other than its outputs");
  }

  void NoteConversion() {
    const auto name = m_names.find(m_function);
    if (name == m_names.end() || !m_mayConvert(name->second)) {
      Break("converts between an integer and a reference");
    }
  }

  void Break(const char* rule) {
    if (!m_broken) m_broken = rule;
  }

  std::unordered_map<uint32_t, spv::StorageClass> m_pointerClasses;  // by pointer type
  std::unordered_set<uint32_t> m_holdReferences;                     // types
  std::unordered_map<uint32_t, uint32_t> m_typeOf;                   // by value
  std::unordered_map<uint32_t, std::string> m_names;                 // by id
  const MayConvert& m_mayConvert;
  uint32_t m_function = 0;  // the one whose code this is
  std::optional<std::string> m_broken;
};

}  // namespace

std::optional<std::string> FindBrokenRule(const ClientCode& code, std::span<const uint32_t> words) {
  for (const std::string& extension : code.tree.getRequestedExtensions()) {
    const bool isEngines =
        std::ranges::any_of(code.engineExtensions, [&](const char* own) { return extension == own; });
    if (!isEngines) return "enables the extension " + extension;
  }
  if (code.tree.usingVariablePointers() || code.tree.usingVulkanMemoryModel()) {
    return std::string("uses a pragma that changes what memory code reaches");
  }

  TreeScan tree(code.sections);
  if (TIntermNode* root = code.tree.getTreeRoot()) tree.Run(*root);
  if (tree.broken) return tree.broken;

  return CodeScan::Run(
      words, [&](std::string_view function) { return tree.addressingFunctions.contains(std::string(function)); });
}

std::optional<std::string> FindBrokenCodeRule(std::span<const uint32_t> words, const MayConvert& mayConvert) {
  return CodeScan::Run(words, mayConvert);
}

void SetClientCodeWitness(ClientCodeWitness witness) { s_witness = witness; }

void WitnessClientCode(vShader::Stage stage, std::span<const uint32_t> words, bool isAccepted) {
  if (s_witness) s_witness(stage, words, isAccepted);
}

}  // namespace gfx
