// How far client code reads into a constant block, as its SPIR-V lays the block out: the proof that what it reads lies
// within what the engine allocates. Each block is laid out by a rule that its GLSL leaves implicit.

#include <gmock/gmock.h>

#include "graphics/vulkan/spirv/ClientCode.h"
#include "graphics/vulkan/spirv/GlslFrontEnd.h"

namespace {

using ::testing::HasSubstr;

struct Block {
  const char* members;
  const char* read;  ///< what main reads of them
  uint32_t end;      ///< of what the layout makes of the members
};

constexpr Block kBlocks[] = {
    {"vec4 colors[10];", "look.colors[9]", 160},
    {"float weights[4];", "vec4(look.weights[3])", 64},  // std140 gives each element 16 bytes
    {"vec4 near; layout(offset = 256) vec4 far;", "look.far", 272},
    {"mat3 rotation;", "look.rotation[2].xyzx", 48},
    {"layout(row_major) mat3x4 rows;", "look.rows[0]", 64},  // four rows of 16 bytes, though only three columns
    {"layout(row_major) mat2x4 pairs[2];", "look.pairs[1][0].xyxy", 128},
    {"struct Light { vec3 direction; float power; }; Light lights[3];", "vec4(look.lights[2].power)", 48},
};

class ClientBlockBoundsTest : public testing::TestWithParam<Block> {
 protected:
  /// The rule that a fragment stage reading the block breaks when the engine allocates `allocated` bytes for it.
  static std::optional<std::string> Check(const Block& block, uint32_t allocated) {
    std::string members = block.members;
    std::string structure;
    if (const size_t at = members.find("};"); at != std::string::npos) {
      structure = members.substr(0, at + 2);
      members.erase(0, at + 2);
    }
    const gfx::FrontEndResult compiled = gfx::CompileFrontEnd(
        {.stage = vShader::Stage::Fragment,
         .name = "Bounds",
         .text = structure + "layout(std140) uniform Look {" + members + "} look;\n" +
                 "layout(location = 0) out vec4 color;\nvoid main() { color = " + block.read + "; }\n"});
    EXPECT_EQ(compiled.outcome, gfx::FrontEndResult::Outcome::Compiled) << compiled.message;
    const gfx::ClientStage stage{
        .stage = vShader::Stage::Fragment, .words = compiled.words, .blockBytes = [&](std::string_view name) {
          return name == "Look" ? std::optional(allocated) : std::nullopt;
        }};
    return gfx::FindBrokenCodeRule(stage);
  }
};

TEST_P(ClientBlockBoundsTest, ReadsWithinTheAllocationOnlyWhereTheLayoutFitsInIt) {
  const Block& block = GetParam();
  EXPECT_EQ(Check(block, block.end), std::nullopt);
  const uint32_t smaller = block.end - 16;
  EXPECT_THAT(Check(block, smaller).value_or(""),
              HasSubstr("reads the constant block Look to byte " + std::to_string(block.end) + ", past the " +
                        std::to_string(smaller) + " that the engine allocates for it"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ClientBlockBoundsTest, testing::ValuesIn(kBlocks));

}  // namespace
