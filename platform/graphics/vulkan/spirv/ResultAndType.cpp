/*
 * Asks spv::HasResultAndType once for each opcode below kTabledOpcodes to fill the table, and
 * directly for an opcode past it.
 */
#define SPV_ENABLE_UTILITY_CODE  // for spv::HasResultAndType
#include "graphics/vulkan/spirv/ResultAndType.h"

namespace gfx::result_and_type {

Table MakeTable() {
  Table table;
  for (uint32_t op = 0; op < kTabledOpcodes; ++op) {
    spv::HasResultAndType(static_cast<spv::Op>(op), &table[op].hasResult, &table[op].hasType);
  }
  return table;
}

ResultAndType FindUntabled(spv::Op op) {
  ResultAndType found;
  spv::HasResultAndType(op, &found.hasResult, &found.hasType);
  return found;
}

}  // namespace gfx::result_and_type
