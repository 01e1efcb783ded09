// The weight of a client stage counts the body of a loop as often as the device's compiler may write it out: as many
// times as the loop runs where its text tells that, and a fixed number of times where it does not.

#include <gtest/gtest.h>

#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <string>

#include "graphics/vulkan/spirv/CodeCost.h"
#include "graphics/vulkan/spirv/GlslangProcess.h"

namespace {

/// What a loop weighs for where its text does not tell how often it runs.
constexpr uint64_t kUnknown = 32;

constexpr const char* kStatement = "a = sin(a);";

/// The weight of a fragment stage whose `main` runs `code` on a float `a`.
uint64_t Weigh(const std::string& code) {
  uint64_t weight = 0;
  gfx::GlslangProcess::Run([&] {
    const std::string text =
        "#version 460\nlayout(location = 0) out vec4 color;\nvoid main() {\n  float a = "
        "gl_FragCoord.x;\n  " +
        code + "\n  color = vec4(a);\n}\n";
    const char* const strings[] = {text.c_str()};
    glslang::TShader shader(EShLangFragment);
    shader.setStrings(strings, 1);
    shader.setEnvInput(glslang::EShSourceGlsl, EShLangFragment, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_2);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_5);
    ASSERT_TRUE(shader.parse(GetDefaultResources(), 460, false, EShMsgDefault)) << shader.getInfoLog() << text;
    glslang::TProgram program;
    program.addShader(&shader);
    ASSERT_TRUE(program.link(EShMsgDefault)) << program.getInfoLog();
    // Past a limit of nothing, the weight of the whole stage.
    const std::optional<gfx::CodeCostExcess> excess = gfx::FindCodeCostPast(
        *program.getIntermediate(EShLangFragment)->getTreeRoot(), {.callDepth = 64, .cost = 0, .arrayComponents = 64});
    ASSERT_TRUE(excess);
    weight = excess->cost;
  });
  return weight;
}

/// `code` with its @ replaced by `count` statements.
std::string WithStatements(std::string code, int count) {
  std::string statements;
  for (int i = 0; i < count; ++i) statements += kStatement;
  return code.replace(code.find('@'), 1, statements);
}

/// How many times the weight counts the statements at @ in `code`.
uint64_t CountedTimes(const std::string& code) {
  const uint64_t statement = Weigh(std::string(kStatement) + kStatement) - Weigh(kStatement);
  return (Weigh(WithStatements(code, 2)) - Weigh(WithStatements(code, 1))) / statement;
}

struct Loop {
  const char* name;
  const char* code;  ///< with @ where the statements go
  uint64_t times;
};

constexpr Loop kLoops[] = {
    {"Counted", "for (int i = 0; i < 8; ++i) { @ }", 8},
    {"UpToTheLimit", "for (int i = 0; i <= 8; i++) { @ }", 9},
    {"Down", "for (int i = 10; i > 0; i -= 3) { @ }", 4},
    {"LimitOnTheLeft", "for (int i = 0; 8 > i; ++i) { @ }", 8},
    {"ByFloats", "for (float f = 0.0; f < 2.0; f += 0.25) { @ }", 8},
    {"UntilEqual", "for (int i = 0; i != 9; i += 3) { @ }", 3},
    {"NeverEqual", "for (int i = 0; i != 10; i += 3) { @ }", kUnknown},
    {"UnsignedWrapsRound", "for (uint u = 10u; u >= 0u; --u) { @ }", kUnknown},
    {"Doubling", "for (int i = 1; i < 1000; i *= 2) { @ }", 10},
    {"Halving", "for (int i = 1024; i > 0; i >>= 1) { @ }", 11},
    {"AddedInTheAssignment", "for (int i = 0; i < 12; i = 2 + i) { @ }", 6},
    {"None", "for (int i = 0; i < 0; ++i) { @ }", 1},
    {"Billions", "for (int i = 0; i < 2000000000; ++i) { @ }", 2000000000},
    {"BoundByAnd", "for (int i = 0; a < 100.0 && i < 8; ++i) { @ }", 8},
    {"BoundByMin", "for (int i = 0; i < min(int(a), 6); ++i) { @ }", 6},
    {"Unknown", "for (int i = 0; i < int(a); ++i) { @ }", kUnknown},
    {"StartUnknown", "for (int i = int(a); i < 8; ++i) { @ }", kUnknown},
    {"While", "int i = 0;\n  int n = 4;\n  while (i < 5) { @ i++; }", 5},
    {"DoOnce", "int i = 3;\n  do { @ i++; } while (i < 3);", 1},
    {"Do", "int i = 0;\n  do { @ i += 2; } while (i < 10);", 5},
    {"WrittenInTheBody", "for (int i = 0; i < 8; ++i) { @ i += 1; }", kUnknown},
    {"WrittenByACall", "for (float f = 0.0; f < 8.0; f += 1.0) { @ a += modf(a, f); }", kUnknown},
    {"StepPassedOver", "int i = 0;\n  while (i < 8) { @ if (a > 1.0) continue; i++; }", kUnknown},
    {"StartBehindABranch", "int i = 0;\n  if (a > 2.0) i = 5;\n  while (i < 8) { @ i++; }", kUnknown},
    {"Nested", "for (int i = 0; i < 4; ++i) for (int j = 0; j < 3; ++j) { @ }", 12},
    {"OuterCounterWrittenInside", "for (int i = 0; i < 4; ++i) { for (int j = 0; j < 3; ++j) { @ i++; } }",
     3 * kUnknown},
};

TEST(LoopWeight, CountsTheBodyAsOftenAsTheLoopRuns) {
  for (const Loop& loop : kLoops) {
    EXPECT_EQ(CountedTimes(loop.code), loop.times) << loop.name;
  }
}

}  // namespace
