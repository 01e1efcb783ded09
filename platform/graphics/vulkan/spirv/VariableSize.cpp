#include "graphics/vulkan/spirv/VariableSize.h"

#include <algorithm>
#include <unordered_map>

#include <glslang/SPIRV/spirv.hpp>

#include "graphics/vulkan/spirv/SpirvModule.h"
#include "kernel/vSaturatingCount.h"

namespace gfx {
namespace {

using ZUN::kUnbounded;
using ZUN::SaturatingAdd;
using ZUN::SaturatingMultiply;

/// Sizes of types as they are declared, before any layout: enough to bound what an invocation holds.
class SizeScan {
 public:
  void Visit(spv::Op op, std::span<const uint32_t> operands) {
    const auto operand = [&](size_t index) { return index < operands.size() ? operands[index] : 0; };
    switch (op) {
      case spv::OpTypeBool: m_sizes[operand(0)] = sizeof(uint32_t); return;
      case spv::OpTypeInt:
      case spv::OpTypeFloat: m_sizes[operand(0)] = std::max<uint64_t>(operand(1) / 8, 1); return;  // result, width
      case spv::OpTypeVector:
      case spv::OpTypeMatrix: m_sizes[operand(0)] = SaturatingMultiply(Size(operand(1)), operand(2)); return;
      case spv::OpTypeArray: m_sizes[operand(0)] = SaturatingMultiply(Size(operand(1)), Constant(operand(2))); return;
      case spv::OpTypeStruct: {
        uint64_t size = 0;
        for (const uint32_t member : operands.subspan(std::min<size_t>(1, operands.size())))
          size = SaturatingAdd(size, Size(member));
        m_sizes[operand(0)] = size;
        return;
      }
      case spv::OpTypePointer:  // result, storage, pointee
        if (operand(1) == spv::StorageClassFunction || operand(1) == spv::StorageClassPrivate) {
          m_ownPointees[operand(0)] = operand(2);
        }
        return;
      case spv::OpConstant: m_constants[operand(1)] = operand(2); return;  // type, result, low word
      case spv::OpVariable:                                                // type, result, storage
        if (const auto pointee = m_ownPointees.find(operand(0)); pointee != m_ownPointees.end()) {
          total = SaturatingAdd(total, Size(pointee->second));
        }
        return;
      default: return;
    }
  }

  uint64_t total = 0;

 private:
  uint64_t Size(uint32_t type) const {
    const auto found = m_sizes.find(type);
    return found == m_sizes.end() ? 0 : found->second;
  }
  uint64_t Constant(uint32_t id) const {
    const auto found = m_constants.find(id);
    return found == m_constants.end() ? 0 : found->second;
  }

  std::unordered_map<uint32_t, uint64_t> m_sizes;
  std::unordered_map<uint32_t, uint32_t> m_constants;
  std::unordered_map<uint32_t, uint32_t> m_ownPointees;  // by pointer type
};

}  // namespace

uint64_t CountOwnVariableBytes(std::span<const uint32_t> words) {
  SizeScan scan;
  SpirvModule::ForEachInstruction(words,
                                  [&](spv::Op op, std::span<const uint32_t> operands) { scan.Visit(op, operands); });
  return scan.total;
}

}  // namespace gfx
