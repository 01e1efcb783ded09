// What the clamps of a client's indices make of a stage: every index into the array of run-time size that ends a
// buffer's block is kept within the length that the device gives it.

#include <gmock/gmock.h>

#include <map>
#include <set>
#include <span>
#include <vector>

#include "graphics/vulkan/spirv/GlslCompiler.h"
#include "graphics/vulkan/spirv/GlslFrontEnd.h"
#include "graphics/vulkan/spirv/SpirvModule.h"

namespace {

using Instruction = gfx::SpirvModule::Instruction;

/// A fragment stage of `text`, as glslang writes it.
gfx::SpirvModule CompileFragment(const char* name, const char* text) {
  const gfx::FrontEndResult compiled =
      gfx::CompileFrontEnd({.stage = vShader::Stage::Fragment, .name = name, .text = text});
  EXPECT_EQ(compiled.outcome, gfx::FrontEndResult::Outcome::Compiled) << compiled.message;
  return gfx::SpirvModule(compiled.words);
}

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
  // The module's 32-bit constants, by id; a computed index is none of them.
  std::map<gfx::SpirvId, uint32_t> constants;
  gfx::SpirvModule::ForEachInstruction(module.Assemble(), [&](spv::Op op, std::span<const uint32_t> operands) {
    if (op == spv::OpConstant && operands.size() == 3) constants[operands[1]] = operands[2];  // type, result, value
  });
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
    const auto constant = constants.find(index);
    if (constant == constants.end() || constant->second != 0) ++count.unselected;
  }
  return count;
}

TEST(IndexClampingTest, EveryIndexIntoAnArrayOfRunTimeSizeIsKeptWithinItsLength) {
  gfx::SpirvModule module = CompileFragment("Reads", kReads);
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

// A component that code chooses of a vector value, rather than of a variable, is no access chain: past the vector's
// end the device gives what it likes.
TEST(IndexClampingTest, EveryComponentChosenOfAVectorValueLiesWithinIt) {
  gfx::SpirvModule module = CompileFragment("Components", R"(
layout(location = 0) out vec4 color;
void main() {
  int at = int(gl_FragCoord.x);
  vec4 v = gl_FragCoord * 2.0;
  color = vec4((v * 3.0)[at]);
}
)");
  const auto chosen = [&] {
    std::vector<gfx::SpirvId> indices;
    for (const Instruction& instruction : module.Code()) {
      constexpr size_t kIndex = 3;  // type, result, vector, index
      if (instruction.op == spv::OpVectorExtractDynamic) indices.push_back(instruction.operands[kIndex]);
    }
    return indices;
  };
  const std::vector<gfx::SpirvId> before = chosen();
  ASSERT_EQ(before.size(), 1u) << "glslang chooses the component of a value so";
  module.ClampComputedIndices();
  std::set<gfx::SpirvId> selects;
  for (const Instruction& instruction : module.Code()) {
    if (instruction.op == spv::OpSelect) selects.insert(instruction.operands[1]);
  }
  const std::vector<gfx::SpirvId> after = chosen();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(selects.contains(after.front()));
  EXPECT_TRUE(gfx::ValidateSpirv(module.Assemble(), "Components"));
}

/// Fetches and reads of every kind of image that a client reaches: a level, an offset, a layer and a sample each.
constexpr const char* kFetches = R"(
layout(binding = 0) uniform sampler2D plane;
layout(binding = 1) uniform sampler2DArray layers;
layout(binding = 2) uniform sampler2DMS samples;
layout(binding = 3) uniform samplerBuffer texels;
layout(binding = 4) uniform sampler3D volume;
layout(binding = 5, rgba8) uniform readonly image2D picture;
layout(binding = 6, rgba8) uniform readonly imageCube cube;
layout(binding = 7, rgba8) uniform readonly imageCubeArray cubes;
layout(location = 0) out vec4 color;
void main() {
  ivec2 far = ivec2(gl_FragCoord.xy) * 100000;
  int at = int(gl_FragCoord.x);
  color = texelFetch(plane, far, at) + texelFetchOffset(plane, -far, 0, ivec2(7, -8)) +
          texelFetch(layers, ivec3(far, at), 0) + texelFetch(samples, far, at * 9) + texelFetch(texels, at << 20) +
          texelFetch(volume, ivec3(far, -at), 1) + imageLoad(picture, far) + imageLoad(cube, ivec3(far, at)) +
          imageLoad(cubes, ivec3(far, at * 7));
}
)";

/// Per image instruction of the code: whether its coordinate is one that a select chose, and whether it is offset.
struct Fetches {
  size_t reads = 0, clamped = 0, offset = 0;
};

Fetches CountFetches(const std::vector<Instruction>& code) {
  std::set<gfx::SpirvId> selects;
  Fetches count;
  for (const Instruction& instruction : code) {
    if (instruction.op == spv::OpSelect) selects.insert(instruction.operands[1]);
    if (instruction.op != spv::OpImageFetch && instruction.op != spv::OpImageRead) continue;
    ++count.reads;
    if (selects.contains(instruction.operands[3])) ++count.clamped;  // type, result, image, coordinate
    const uint32_t mask = instruction.operands.size() > 4 ? instruction.operands[4] : 0;
    if (mask & (spv::ImageOperandsConstOffsetMask | spv::ImageOperandsOffsetMask)) ++count.offset;
  }
  return count;
}

TEST(IndexClampingTest, EveryTexelThatCodeFetchesOrReadsLiesWithinItsImage) {
  gfx::SpirvModule module = CompileFragment("Fetches", kFetches);
  const Fetches before = CountFetches(module.Code());
  EXPECT_EQ(before.reads, 9u);
  EXPECT_EQ(before.offset, 1u);

  module.ClampImageReads();
  const Fetches after = CountFetches(module.Code());
  EXPECT_EQ(after.reads, 9u);
  EXPECT_EQ(after.clamped, 9u);
  EXPECT_EQ(after.offset, 0u) << "an offset joins the coordinate that is clamped";
  const auto count = [&](spv::Op op) { return std::ranges::count(module.Code(), op, &Instruction::op); };
  EXPECT_EQ(count(spv::OpImageQueryLevels), 4) << "of each fetch with a level";
  EXPECT_EQ(count(spv::OpImageQuerySamples), 1);
  EXPECT_TRUE(gfx::ValidateSpirv(module.Assemble(), "Fetches"));
}

}  // namespace
