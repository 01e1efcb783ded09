// What the clamps of a client's indices make of a stage: every index into the array of run-time size that ends a
// buffer's block is kept within the length that the device gives it.

#include <gmock/gmock.h>

#include <map>
#include <set>
#include <vector>

#include "graphics/vulkan/spirv/GlslCompiler.h"
#include "graphics/vulkan/spirv/GlslFrontEnd.h"
#include "graphics/vulkan/spirv/SpirvModule.h"

namespace {

using Instruction = gfx::SpirvModule::Instruction;

/// Reads a block alone, one of an array of blocks, and the length that the code asks itself; indices computed,
/// negative, constant past the end and zero.
constexpr const char* kReads = R"(
layout(std430, binding = 0) readonly buffer Items { vec4 head; vec4 entries[]; } items;
layout(std430, binding = 1) readonly buffer Many { float values[]; } many[2];
layout(location = 0) out vec4 color;
void main() {
  int at = int(gl_FragCoord.x);
  color = items.entries[at] + items.entries[-1 - at] + items.entries[9] + items.entries[0] +
          vec4(many[at & 1].values[at * 4096]) + vec4(items.entries.length());
}
)";

struct Count {
  size_t lengths = 0;     ///< OpArrayLength
  size_t selected = 0;    ///< indices into the arrays of run-time size that a select chose
  size_t unselected = 0;  ///< and those that none did, but the constant 0
};

/// Of the access chains that end at an element of `entries` or `values`: glslang writes each as one chain.
Count CountIndices(const std::vector<Instruction>& code, const gfx::SpirvModule& module) {
  std::set<gfx::SpirvId> selects;
  std::map<gfx::SpirvId, uint32_t> constants;
  Count count;
  for (const Instruction& instruction : code) {
    if (instruction.op == spv::OpArrayLength) ++count.lengths;
    if (instruction.op == spv::OpSelect) selects.insert(instruction.operands[1]);
  }
  for (const Instruction& instruction : code) {
    if (instruction.op != spv::OpAccessChain) continue;
    const auto& operands = instruction.operands;  // type, result, base, indices
    const gfx::SpirvId pointee = module.PointeeType(operands[0]);
    const Instruction& element = module.Definition(pointee);
    const bool isElement = (element.op == spv::OpTypeVector && operands.size() == 5) ||
                           (element.op == spv::OpTypeFloat && operands.size() == 6);
    if (!isElement) continue;
    const gfx::SpirvId index = operands.back();
    if (selects.contains(index)) {
      ++count.selected;
      continue;
    }
    const Instruction& defined = module.Definition(index);
    const bool isZero = defined.op == spv::OpConstant && defined.operands[2] == 0;  // type, result, value
    if (!isZero) ++count.unselected;
  }
  return count;
}

TEST(IndexClampingTest, EveryIndexIntoAnArrayOfRunTimeSizeIsKeptWithinItsLength) {
  const gfx::FrontEndResult compiled =
      gfx::CompileFrontEnd({.stage = vShader::Stage::Fragment, .name = "Reads", .text = kReads});
  ASSERT_EQ(compiled.outcome, gfx::FrontEndResult::Outcome::Compiled) << compiled.message;
  gfx::SpirvModule module(compiled.words);
  const Count before = CountIndices(module.Code(), module);
  EXPECT_EQ(before.lengths, 1u) << "the code's own";
  EXPECT_EQ(before.unselected, 4u);

  module.ClampComputedIndices();
  const Count after = CountIndices(module.Code(), module);
  EXPECT_EQ(after.lengths, 5u) << "one for each index but the constant 0";
  EXPECT_EQ(after.selected, 4u);
  EXPECT_EQ(after.unselected, 0u);
  EXPECT_TRUE(gfx::ValidateSpirv(module.Assemble(), "Reads"));
}

}  // namespace
