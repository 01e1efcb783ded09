#include "graphics/vulkan/spirv/VariableSize.h"

#include <algorithm>
#include <vector>

#include <glslang/SPIRV/spirv.hpp>

#include "graphics/vulkan/spirv/FunctionMatch.h"
#include "graphics/vulkan/spirv/SpirvModule.h"
#include "kernel/vSaturatingCount.h"

namespace gfx {
namespace {

using ZUN::kUnbounded;
using ZUN::SaturatingAdd;
using ZUN::SaturatingMultiply;

/// Sizes of types as they are declared, before any layout: enough to bound what an invocation holds. What it knows is
/// kept by id, within the module's bound; an id past it, of words that cannot be read, counts as nothing.
class SizeScan {
 public:
  explicit SizeScan(uint32_t bound) : m_ids(bound) {}

  void Visit(spv::Op op, std::span<const uint32_t> operands) {
    const auto operand = [&](size_t index) { return index < operands.size() ? operands[index] : 0; };
    switch (op) {
      case spv::OpTypeBool: At(operand(0)).size = sizeof(uint32_t); return;
      case spv::OpTypeInt:
      case spv::OpTypeFloat: At(operand(0)).size = std::max<uint64_t>(operand(1) / 8, 1); return;  // result, width
      case spv::OpTypeVector:
      case spv::OpTypeMatrix: At(operand(0)).size = SaturatingMultiply(Size(operand(1)), operand(2)); return;
      case spv::OpTypeArray:
        At(operand(0)).size = SaturatingMultiply(Size(operand(1)), Constant(operand(2)));
        return;
      case spv::OpTypeStruct: {
        uint64_t size = 0;
        for (const uint32_t member : operands.subspan(std::min<size_t>(1, operands.size())))
          size = SaturatingAdd(size, Size(member));
        At(operand(0)).size = size;
        return;
      }
      case spv::OpTypePointer:  // result, storage, pointee
        if (operand(1) == spv::StorageClassFunction || operand(1) == spv::StorageClassPrivate) {
          At(operand(0)).ownPointee = operand(2);
        }
        return;
      case spv::OpConstant: At(operand(1)).constant = operand(2); return;  // type, result, low word
      case spv::OpVariable:                                                // type, result, storage
        if (const uint32_t pointee = Known(operand(0)).ownPointee; pointee != 0) {
          total = SaturatingAdd(total, Size(pointee));
        }
        return;
      default: return;
    }
  }

  uint64_t total = 0;

 private:
  /// What the scan knows of one id: each is defined once, so that none is both.
  struct Id {
    uint64_t size = 0;         ///< of a type
    uint32_t constant = 0;     ///< of a constant: its low word
    uint32_t ownPointee = 0;   ///< of a pointer type into the Function or Private storage class
  };

  Id& At(uint32_t id) { return id < m_ids.size() ? m_ids[id] : (m_outOfBounds = {}); }
  const Id& Known(uint32_t id) const { return id < m_ids.size() ? m_ids[id] : m_unknown; }
  uint64_t Size(uint32_t type) const { return Known(type).size; }
  uint64_t Constant(uint32_t id) const { return Known(id).constant; }

  std::vector<Id> m_ids;
  Id m_outOfBounds;
  const Id m_unknown;
};

}  // namespace

uint64_t CountOwnVariableBytes(std::span<const uint32_t> words) {
  // Each id takes words to define: a bound past the words would only set room aside for ids that do not exist.
  constexpr size_t kIdBoundWord = 3;
  if (words.size() <= kIdBoundWord) return 0;
  SizeScan scan(static_cast<uint32_t>(std::min<size_t>(words[kIdBoundWord], words.size())));
  SpirvModule::ForEachInstruction(words,
                                  [&](spv::Op op, std::span<const uint32_t> operands) { scan.Visit(op, operands); });
  return scan.total;
}

// The scan is written out in the loop, which runs for every instruction of a client's stage.
[[gnu::flatten]] uint64_t CountOwnVariableBytes(const ParsedModule& module) {
  SizeScan scan(module.Bound());
  for (const ParsedModule::Instruction& instruction : module.Instructions())
    scan.Visit(static_cast<spv::Op>(instruction.op), instruction.Operands());
  return scan.total;
}

}  // namespace gfx
