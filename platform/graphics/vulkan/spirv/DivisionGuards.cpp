#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "graphics/vulkan/spirv/SpirvModule.h"

namespace gfx {
namespace {

using Instruction = SpirvModule::Instruction;

// Of OpSDiv, OpSRem and OpSMod: result type, result, dividend, divisor.
constexpr size_t kDivisionType = 0;
constexpr size_t kDividend = 2;
constexpr size_t kDivisor = 3;
constexpr size_t kDivisionOperands = 4;

bool DividesSigned(const Instruction& instruction) {
  const spv::Op op = instruction.op;
  return (op == spv::OpSDiv || op == spv::OpSRem || op == spv::OpSMod) &&
         instruction.operands.size() == kDivisionOperands;
}

/// The words of a constant of an integer type of `width` bits, the sign extended where the type is signed and no
/// wider than a word, as SPIR-V has it.
std::vector<uint32_t> IntegerWords(uint64_t value, uint32_t width, bool isSigned) {
  constexpr uint32_t kWordBits = 32;
  if (width > kWordBits) return {static_cast<uint32_t>(value), static_cast<uint32_t>(value >> kWordBits)};
  const uint64_t mask = (uint64_t{1} << width) - 1;
  uint64_t bits = value & mask;
  if (isSigned && (bits >> (width - 1)) != 0) bits |= ~mask;
  return {static_cast<uint32_t>(bits)};
}

/// The constants and the boolean type that guard the divisions of one type: a scalar or a vector of integers.
struct Guard {
  SpirvId bools = 0;
  SpirvId minusOne = 0;
  SpirvId lowest = 0;
  SpirvId one = 0;
};

}  // namespace

void SpirvModule::GuardSignedDivisions() {
  if (std::ranges::none_of(m_code, DividesSigned)) return;
  // The types and constants, by id, of the globals as they are now.
  std::unordered_map<SpirvId, size_t> definitions;
  for (size_t at = 0; at < m_globals.size(); ++at) {
    const Instruction& global = m_globals[at];
    if (global.op == spv::OpTypeInt || global.op == spv::OpTypeVector) definitions[global.operands[0]] = at;
    if (global.op == spv::OpConstant) definitions[global.operands[1]] = at;
  }
  const auto find = [&](SpirvId id) -> const Instruction* {
    const auto found = definitions.find(id);
    return found == definitions.end() ? nullptr : &m_globals[found->second];
  };
  // A divisor that is a constant other than -1 needs no guard; a vector of constants is guarded all the same.
  const auto isSafeConstant = [&](SpirvId divisor, uint32_t width) {
    const Instruction* constant = find(divisor);
    if (!constant || constant->op != spv::OpConstant) return false;
    const std::vector<uint32_t> minusOne = IntegerWords(~uint64_t{0}, width, true);
    const std::vector<uint32_t> unsignedMinusOne = IntegerWords(~uint64_t{0}, width, false);
    const auto words = std::span(constant->operands).subspan(2);
    return !std::ranges::equal(words, minusOne) && !std::ranges::equal(words, unsignedMinusOne);
  };

  std::unordered_map<SpirvId, Guard> guards;
  const auto guardOf = [&](SpirvId type) -> std::optional<Guard> {
    if (const auto found = guards.find(type); found != guards.end()) return found->second;
    const Instruction* definition = find(type);
    if (!definition) return std::nullopt;
    // What is read of the definitions before the constants are added, which may move them.
    const bool isVector = definition->op == spv::OpTypeVector;
    const uint32_t count = isVector ? definition->operands[2] : 1;
    const SpirvId componentType = isVector ? definition->operands[1] : type;
    const Instruction* component = find(componentType);
    if (!component || component->op != spv::OpTypeInt) return std::nullopt;
    const uint32_t width = component->operands[1];
    const bool isSigned = component->operands[2] != 0;
    const auto constant = [&](uint64_t value) {
      const std::vector<uint32_t> words = IntegerWords(value, width, isSigned);
      Instruction made{spv::OpConstant, {componentType, NewId()}};
      made.operands.insert(made.operands.end(), words.begin(), words.end());
      return m_globals.emplace_back(std::move(made)).operands[1];
    };
    Guard guard{FindOrAddType(spv::OpTypeBool, {}), constant(~uint64_t{0}), constant(uint64_t{1} << (width - 1)),
                constant(1)};
    if (isVector) {
      guard.bools = FindOrAddType(spv::OpTypeVector, {guard.bools, count});
      for (SpirvId* value : {&guard.minusOne, &guard.lowest, &guard.one}) {
        Instruction made{spv::OpConstantComposite, {type, NewId()}};
        made.operands.insert(made.operands.end(), count, *value);
        *value = m_globals.emplace_back(std::move(made)).operands[1];
      }
    }
    return guards[type] = guard;
  };

  for (auto instruction = m_code.begin(); instruction != m_code.end(); ++instruction) {
    if (!DividesSigned(*instruction)) continue;
    const SpirvId type = instruction->operands[kDivisionType];
    const Instruction* definition = find(type);
    const Instruction* component = definition && definition->op == spv::OpTypeVector ? find(definition->operands[1])
                                                                                      : definition;
    if (component && component->op == spv::OpTypeInt &&
        isSafeConstant(instruction->operands[kDivisor], component->operands[1])) {
      continue;
    }
    const std::optional<Guard> guard = guardOf(type);
    if (!guard) continue;
    // The lowest number divided by -1 makes one past the highest, which the processor that runs the software
    // device's shaders traps on, ending the host: that divisor becomes 1, which makes the lowest number, as the
    // quotient wraps, and the remainder 0.
    const SpirvId dividend = instruction->operands[kDividend];
    const SpirvId divisor = instruction->operands[kDivisor];
    const SpirvId isMinusOne = NewId(), isLowest = NewId(), overflows = NewId(), safe = NewId();
    const Instruction guarding[] = {
        {spv::OpIEqual, {guard->bools, isMinusOne, divisor, guard->minusOne}},
        {spv::OpIEqual, {guard->bools, isLowest, dividend, guard->lowest}},
        {spv::OpLogicalAnd, {guard->bools, overflows, isMinusOne, isLowest}},
        {spv::OpSelect, {type, safe, overflows, guard->one, divisor}},
    };
    instruction->operands[kDivisor] = safe;
    instruction = m_code.insert(instruction, std::begin(guarding), std::end(guarding)) + std::ssize(guarding);
  }
}

}  // namespace gfx
