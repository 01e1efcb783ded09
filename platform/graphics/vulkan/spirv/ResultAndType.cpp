#define SPV_ENABLE_UTILITY_CODE  // for spv::HasResultAndType
#include "graphics/vulkan/spirv/ResultAndType.h"

#include <array>
#include <cstdint>

namespace gfx {
namespace {

/// Past the last opcode that SPIR-V defines; those above are asked of the switch.
constexpr uint32_t kTabledOpcodes = 8192;

using Table = std::array<ResultAndType, kTabledOpcodes>;

Table MakeTable() {
  Table table;
  for (uint32_t op = 0; op < kTabledOpcodes; ++op) {
    spv::HasResultAndType(static_cast<spv::Op>(op), &table[op].hasResult, &table[op].hasType);
  }
  return table;
}

}  // namespace

ResultAndType FindResultAndType(spv::Op op) {
  static const Table s_table = MakeTable();
  const auto index = static_cast<uint32_t>(op);
  if (index < kTabledOpcodes) return s_table[index];
  ResultAndType found;
  spv::HasResultAndType(op, &found.hasResult, &found.hasType);
  return found;
}

}  // namespace gfx
