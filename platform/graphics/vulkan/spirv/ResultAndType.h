#pragma once

#include <glslang/SPIRV/spirv.hpp>

namespace gfx {

/// Whether an instruction of an opcode defines a result id, and a result type ahead of it.
struct ResultAndType {
  bool hasResult = false;
  bool hasType = false;
};

/// What spv::HasResultAndType says, from a table: the checks ask it of every instruction, and its switch is a search.
/// Any thread.
ResultAndType FindResultAndType(spv::Op op);

}  // namespace gfx
