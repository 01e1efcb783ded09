/*
 * Turns each OpUnreachable in a module's code into a return: a plain one in a void function,
 * elsewhere one of a zero of the function's return type.
 */
#include <algorithm>
#include <unordered_map>

#include "graphics/vulkan/spirv/SpirvModule.h"

namespace gfx {

void SpirvModule::ReturnWhereUnreachable() {
  if (!Executes(spv::OpUnreachable)) return;
  const auto isVoid = [](const Instruction& global) { return global.op == spv::OpTypeVoid; };
  const auto voidType = std::ranges::find_if(m_globals, isVoid);
  // SPIR-V has no id 0, so in a module without a void type no function's return type matches this.
  const SpirvId none = voidType == m_globals.end() ? 0 : voidType->operands[0];
  std::unordered_map<SpirvId, SpirvId> zeros;  // by the type that a function returns
  SpirvId returned = 0;                        // of the function that the code is in
  for (Instruction& instruction : m_code) {
    if (instruction.op == spv::OpFunction) returned = instruction.operands[0];
    if (instruction.op != spv::OpUnreachable) continue;
    if (returned == none) {
      instruction.op = spv::OpReturn;
      continue;
    }
    // Functions that return the same type share one zero.
    auto [zero, isNew] = zeros.try_emplace(returned);
    if (isNew) zero->second = Zero(returned);
    instruction = {spv::OpReturnValue, {zero->second}};
  }
}

}  // namespace gfx
