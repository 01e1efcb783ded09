#include "graphics/vulkan/raytracing/RayPayloads.h"

#include <algorithm>
#include <unordered_map>

#include <glslang/SPIRV/spirv.hpp>

#include "graphics/vulkan/spirv/SpirvModule.h"

namespace gfx {
namespace {

/// What the scan keeps of the types, constants and variables of a module, by result id.
class PayloadScan {
 public:
  void Visit(spv::Op op, std::span<const uint32_t> operands) {
    switch (op) {
      case spv::OpTypeBool:
      case spv::OpTypeInt:
      case spv::OpTypeFloat:
      case spv::OpTypeVector:
      case spv::OpTypeMatrix:
      case spv::OpTypeArray:
      case spv::OpTypeStruct:
      case spv::OpTypePointer:
        if (!operands.empty()) m_types[operands[0]] = {op, {operands.begin() + 1, operands.end()}};
        return;
      case spv::OpConstant:  // type, result, low word
        if (operands.size() > 2) m_constants[operands[1]] = operands[2];
        return;
      case spv::OpVariable:  // type, result, storage
        if (operands.size() > 2) m_variables[operands[1]] = operands[0];
        if (operands.size() > 2 && operands[2] == spv::StorageClassIncomingRayPayloadKHR) m_incoming = operands[1];
        return;
      case spv::OpTraceRayKHR:
        if (operands.size() > kTracedPayloadOperand) m_traced.push_back(operands[kTracedPayloadOperand]);
        return;
      default: return;
    }
  }

  RayPayloads Result() const {
    RayPayloads payloads;
    for (const uint32_t variable : m_traced) {
      std::string type = NameVariableType(variable);
      if (std::ranges::count(payloads.traced, type) == 0) payloads.traced.push_back(std::move(type));
    }
    if (m_incoming) payloads.incoming = NameVariableType(*m_incoming);
    return payloads;
  }

 private:
  /// Of OpTraceRayKHR's operands: the acceleration structure, flags, mask, offset, stride, miss index, origin, minimum,
  /// direction and maximum come before it.
  static constexpr size_t kTracedPayloadOperand = 10;
  /// Deeper than any payload that a stage can pass: types are defined before their use, so none holds itself.
  static constexpr int kMaxDepth = 64;

  struct Type {
    spv::Op op = spv::OpNop;
    std::vector<uint32_t> operands;  // after the result id
  };

  std::string NameVariableType(uint32_t variable) const {
    const auto pointer = m_variables.find(variable);
    if (pointer == m_variables.end()) return "?";
    const auto type = m_types.find(pointer->second);
    if (type == m_types.end() || type->second.op != spv::OpTypePointer || type->second.operands.size() != 2) return "?";
    return Name(type->second.operands[1], 0);
  }

  /// GLSL's prefix of a vector or matrix of components of this type.
  std::string Prefix(uint32_t component) const {
    const std::string scalar = Name(component, kMaxDepth - 1);
    if (scalar == "float") return "";
    if (scalar == "double") return "d";
    if (scalar == "int") return "i";
    if (scalar == "uint") return "u";
    if (scalar == "bool") return "b";
    return scalar + " ";
  }

  std::string Name(uint32_t id, int depth) const {
    const auto found = m_types.find(id);
    if (depth >= kMaxDepth || found == m_types.end()) return "?";
    const auto& operands = found->second.operands;  // not a structured binding, which older compilers cannot capture
    const auto operand = [&](size_t index) { return index < operands.size() ? operands[index] : 0u; };
    switch (found->second.op) {
      case spv::OpTypeBool: return "bool";
      case spv::OpTypeInt:  // width, signedness
        if (operand(0) == 32) return operand(1) ? "int" : "uint";
        return (operand(1) ? "int" : "uint") + std::to_string(operand(0)) + "_t";
      case spv::OpTypeFloat:
        if (operand(0) == 32) return "float";
        return operand(0) == 64 ? "double" : "float" + std::to_string(operand(0)) + "_t";
      case spv::OpTypeVector: return Prefix(operand(0)) + "vec" + std::to_string(operand(1));
      case spv::OpTypeMatrix: {  // column type, columns
        const auto column = m_types.find(operand(0));
        if (column == m_types.end() || column->second.operands.size() != 2) return "?";
        return Prefix(column->second.operands[0]) + "mat" + std::to_string(operand(1)) + "x" +
               std::to_string(column->second.operands[1]);
      }
      case spv::OpTypeArray: {
        const auto length = m_constants.find(operand(1));
        return Name(operand(0), depth + 1) + "[" + (length != m_constants.end() ? std::to_string(length->second) : "?") +
               "]";
      }
      case spv::OpTypeStruct: {
        std::string name = "{";
        for (const uint32_t member : operands) name += (name.size() > 1 ? ", " : "") + Name(member, depth + 1);
        return name + "}";
      }
      default: return "?";
    }
  }

  std::unordered_map<uint32_t, Type> m_types;
  std::unordered_map<uint32_t, uint32_t> m_constants;  // their low words
  std::unordered_map<uint32_t, uint32_t> m_variables;  // their pointer types
  std::vector<uint32_t> m_traced;
  std::optional<uint32_t> m_incoming;
};

}  // namespace

RayPayloads FindRayPayloads(std::span<const uint32_t> words) {
  PayloadScan scan;
  SpirvModule::ForEachInstruction(words, [&](spv::Op op, std::span<const uint32_t> operands) { scan.Visit(op, operands); });
  return scan.Result();
}

}  // namespace gfx
