#define SPV_ENABLE_UTILITY_CODE  // for spv::HasResultAndType
#include "graphics/vulkan/spirv/ClientCode.h"

#include <algorithm>
#include <vector>

#include <glslang/SPIRV/spirv.hpp>

#include "graphics/vulkan/spirv/SpirvModule.h"

namespace gfx {
namespace {

ClientCodeWitness s_witness = nullptr;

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

/// What the compiled code does with memory, learnt in one pass: SPIR-V declares every type before its use.
class CodeScan {
 public:
  static std::optional<std::string> Run(std::span<const uint32_t> words, const MayConvert& mayConvert,
                                        bool* computesIndices = nullptr) {
    constexpr size_t kIdBoundWord = 3;
    if (words.size() <= kIdBoundWord) return "is no SPIR-V module that can be read";
    CodeScan scan(mayConvert, words[kIdBoundWord]);
    const bool isWhole = SpirvModule::ForEachInstruction(
        words, [&](spv::Op op, std::span<const uint32_t> operands) { scan.Visit(op, operands); });
    if (!isWhole && !scan.m_broken) return "is no SPIR-V module that can be read";
    if (computesIndices) *computesIndices = scan.m_computesIndices;
    return scan.m_broken;
  }

 private:
  static constexpr uint32_t kNoStorage = ~0u;

  /// What the scan knows of one id.
  struct Id {
    uint32_t type = 0;              ///< of a value
    uint32_t storage = kNoStorage;  ///< of a pointer type
    bool holdsReference = false;    ///< of a type
    bool isConstant = false;
    std::span<const uint32_t> name;
  };

  CodeScan(const MayConvert& mayConvert, uint32_t idBound) : m_mayConvert(mayConvert), m_ids(idBound) {}

  /// SPIR-V packs a string four characters to a word, the first in the lowest byte.
  static std::string Decode(std::span<const uint32_t> words) {
    std::string text;
    for (const uint32_t word : words) {
      for (uint32_t byte = 0; byte < sizeof(uint32_t); ++byte) {
        const auto character = static_cast<char>(word >> (byte * 8) & 0xFF);
        if (character == '\0') return text;
        text += character;
      }
    }
    return text;
  }

  /// An empty record for an id out of bounds.
  Id& At(uint32_t id) { return id < m_ids.size() ? m_ids[id] : (m_outOfBounds = {}); }
  bool IsPointer(uint32_t type) { return At(type).storage != kNoStorage; }

  void Visit(spv::Op op, std::span<const uint32_t> operands) {
    const auto operand = [&](size_t index) { return index < operands.size() ? operands[index] : 0; };
    bool hasResult = false, hasType = false;
    spv::HasResultAndType(op, &hasResult, &hasType);
    if (hasResult && hasType) At(operand(1)).type = operand(0);

    switch (op) {
      case spv::OpAtomicLoad:
      case spv::OpAtomicStore:
      case spv::OpAtomicExchange:
      case spv::OpAtomicCompareExchange:
      case spv::OpAtomicCompareExchangeWeak:
      case spv::OpAtomicIIncrement:
      case spv::OpAtomicIDecrement:
      case spv::OpAtomicIAdd:
      case spv::OpAtomicISub:
      case spv::OpAtomicSMin:
      case spv::OpAtomicUMin:
      case spv::OpAtomicSMax:
      case spv::OpAtomicUMax:
      case spv::OpAtomicAnd:
      case spv::OpAtomicOr:
      case spv::OpAtomicXor:
      case spv::OpAtomicFlagTestAndSet:
      case spv::OpAtomicFlagClear:
      case spv::OpAtomicFMinEXT:
      case spv::OpAtomicFMaxEXT:
      case spv::OpAtomicFAddEXT: return Break("uses an atomic operation");
      // The pipeline's depth holds only the engine's rays: one that a hit shader traces could recurse past it.
      case spv::OpTraceRayKHR:
      case spv::OpTraceNV:
      case spv::OpTraceRayMotionNV:
      case spv::OpExecuteCallableKHR:
      case spv::OpExecuteCallableNV: return Break("traces a ray, or calls a shader, from a hit shader");
      case spv::OpImageWrite: return Break("writes to an image");
      case spv::OpImageTexelPointer: return Break("takes the address of a texel");
      case spv::OpConvertUToPtr:
      case spv::OpConvertPtrToU:
      case spv::OpConvertUToAccelerationStructureKHR:
      case spv::OpPtrAccessChain:  // steps from an address to another
      case spv::OpInBoundsPtrAccessChain: return NoteConversion();
      case spv::OpBitcast:  // type, result, value
        if (IsPointer(operand(0)) || IsPointer(At(operand(2)).type)) NoteConversion();
        return;
      case spv::OpCapability:
        for (const auto& [capability, rule] : kForbiddenCapabilities) {
          if (operand(0) == capability) return Break(rule);
        }
        return;
      case spv::OpTypeForwardPointer: At(operand(0)).storage = operand(1); return;
      case spv::OpTypePointer: return DeclarePointer(operand(0), operand(1), operand(2));
      case spv::OpTypeStruct:
      case spv::OpTypeArray:
      case spv::OpTypeRuntimeArray:  // result, members or element
        for (size_t member = 1; member < operands.size(); ++member) {
          if (At(operands[member]).holdsReference) At(operand(0)).holdsReference = true;
        }
        return;
      case spv::OpName:
        if (!operands.empty()) At(operands[0]).name = operands.subspan(1);
        return;
      case spv::OpFunction: m_function = operand(1); return;
      case spv::OpConstant: At(operand(1)).isConstant = true; return;
      case spv::OpAccessChain:
      case spv::OpInBoundsAccessChain:  // type, result, base, indices
        for (size_t index = 3; index < operands.size(); ++index) {
          if (!At(operands[index]).isConstant) m_computesIndices = true;
        }
        return;
      case spv::OpStore:
      case spv::OpCopyMemory:
      case spv::OpCopyMemorySized: return CheckTarget(operand(0));  // the target comes first
      default: return;
    }
  }

  void DeclarePointer(uint32_t type, uint32_t storage, uint32_t pointee) {
    At(type).storage = storage;
    if (storage == spv::StorageClassPhysicalStorageBuffer) At(type).holdsReference = true;
    // A reference that code could load from memory it does not own could hold any address.
    const bool isOwn = storage == spv::StorageClassFunction || storage == spv::StorageClassPrivate;
    if (At(pointee).holdsReference && !isOwn) Break("keeps a reference in memory that it does not own");
  }

  void CheckTarget(uint32_t pointer) {
    const uint32_t storage = At(At(pointer).type).storage;
    if (storage == kNoStorage) return Break("writes through a pointer of unknown kind");
    if (!IsAmong(kOwnMemory, static_cast<spv::StorageClass>(storage))) Break("writes to memory other than its outputs");
  }

  void NoteConversion() {
    const std::span<const uint32_t> name = At(m_function).name;
    if (name.empty() || !m_mayConvert(Decode(name))) Break("converts between an integer and a reference");
  }

  void Break(const char* rule) {
    if (!m_broken) m_broken = rule;
  }

  const MayConvert& m_mayConvert;
  std::vector<Id> m_ids;  // by id
  Id m_outOfBounds;
  uint32_t m_function = 0;  // the one whose code this is
  bool m_computesIndices = false;
  std::optional<std::string> m_broken;
};

}  // namespace

std::optional<std::string> FindBrokenCodeRule(std::span<const uint32_t> words, const MayConvert& mayConvert,
                                              bool* computesIndices) {
  return CodeScan::Run(words, mayConvert, computesIndices);
}

void SetClientCodeWitness(ClientCodeWitness witness) { s_witness = witness; }

void WitnessClientCode(vShader::Stage stage, std::span<const uint32_t> words, bool isAccepted) {
  if (s_witness) s_witness(stage, words, isAccepted);
}

}  // namespace gfx
