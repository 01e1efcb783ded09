#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "graphics/vulkan/spirv/SpirvModule.h"

namespace gfx {
namespace {

using Instruction = SpirvModule::Instruction;

// Of OpExecutionMode: the entry point, the mode and its number. Of OpPhi: the type, the result, then pairs of a value
// and the block that it comes from.
constexpr size_t kMode = 1;
constexpr size_t kModeValue = 2;
constexpr size_t kFirstPhiParent = 3;
constexpr size_t kPhiPair = 2;

}  // namespace

void SpirvModule::BoundEmittedVertices() {
  if (!Executes(spv::OpEmitVertex)) return;
  const auto declared = std::ranges::find_if(m_preamble, [](const Instruction& instruction) {
    return instruction.op == spv::OpExecutionMode && instruction.operands.size() > kModeValue &&
           instruction.operands[kMode] == spv::ExecutionModeOutputVertices;
  });
  if (declared == m_preamble.end()) return;  // no valid geometry stage, which the validator refuses
  const uint32_t most = declared->operands[kModeValue];

  const SpirvId count = IntegerType(32);
  const SpirvId boolean = FindOrAddType(spv::OpTypeBool, {});
  const SpirvId limit = Constant(most), one = Constant(1);
  // Of each invocation, and zero before it runs (ZeroUninitialisedVariables).
  const SpirvId emitted = AddVariable(spv::StorageClassPrivate, count);

  // A block that an emit splits ends in the last of its parts, which its successors' phis must name. The code is
  // copied once, however many emits it holds.
  std::unordered_map<SpirvId, SpirvId> lastParts;
  Instructions code;
  code.reserve(m_code.size());
  SpirvId block = 0;  // as the module had it
  for (Instruction& instruction : m_code) {
    if (instruction.op == spv::OpLabel) block = instruction.operands[0];
    if (instruction.op != spv::OpEmitVertex) {
      code.push_back(std::move(instruction));
      continue;
    }
    const SpirvId before = NewId(), hasRoom = NewId(), emits = NewId(), after = NewId(), counted = NewId();
    const Instruction guarded[] = {
        {spv::OpLoad, {count, before, emitted}},
        {spv::OpULessThan, {boolean, hasRoom, before, limit}},
        {spv::OpSelectionMerge, {after, spv::SelectionControlMaskNone}},
        {spv::OpBranchConditional, {hasRoom, emits, after}},
        {spv::OpLabel, {emits}},
        {spv::OpIAdd, {count, counted, before, one}},
        {spv::OpStore, {emitted, counted}},
        {spv::OpEmitVertex, {}},
        {spv::OpBranch, {after}},
        {spv::OpLabel, {after}},
    };
    code.insert(code.end(), std::begin(guarded), std::end(guarded));
    lastParts[block] = after;
  }
  m_code = std::move(code);
  for (Instruction& phi : m_code) {
    if (phi.op != spv::OpPhi) continue;
    for (size_t parent = kFirstPhiParent; parent < phi.operands.size(); parent += kPhiPair) {
      const auto split = lastParts.find(phi.operands[parent]);
      if (split != lastParts.end()) phi.operands[parent] = split->second;
    }
  }
}

}  // namespace gfx
