#pragma once

#include <array>
#include <cstdint>

#include <glslang/SPIRV/spirv.hpp>

namespace gfx {

/// Whether an instruction of an opcode defines a result id, and a result type ahead of it.
struct ResultAndType {
  bool hasResult = false;
  bool hasType = false;
};

namespace result_and_type {

/// Past the last opcode that SPIR-V defines; those above are asked of spv::HasResultAndType.
constexpr uint32_t kTabledOpcodes = 8192;
using Table = std::array<ResultAndType, kTabledOpcodes>;

Table MakeTable();
ResultAndType FindUntabled(spv::Op op);

inline const Table& GetTable() {
  static const Table s_table = MakeTable();
  return s_table;
}

}  // namespace result_and_type

/// What spv::HasResultAndType says, from a table: the checks ask it of every instruction, and its switch is a search.
/// Any thread.
inline ResultAndType FindResultAndType(spv::Op op) {
  const auto index = static_cast<uint32_t>(op);
  return index < result_and_type::kTabledOpcodes ? result_and_type::GetTable()[index]
                                                 : result_and_type::FindUntabled(op);
}

}  // namespace gfx
