// The host's weight of a client stage's module counts the body of a loop as often as the device's compiler may write it
// out: as many times as the loop runs where its module tells that, and a fixed number of times where it does not.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include <spirv-tools/libspirv.hpp>

#include "graphics/vulkan/spirv/GlslFrontEnd.h"
#include "graphics/vulkan/spirv/SpirvCodeCost.h"

namespace {

/// What a loop weighs for where its text does not tell how often it runs.
constexpr uint64_t kUnknown = 32;

constexpr const char* kStatement = "a = sin(a);";

/// The weight that the host gives a module's entry point.
uint64_t WeighWords(std::span<const uint32_t> words) {
  const auto past = [&](uint64_t limit) {
    return gfx::FindSpirvCostPast(words, {.callDepth = 64, .cost = limit, .arrayComponents = 64});
  };
  // Past nothing, the weighing gives every instruction once; past that, all that the loops add.
  const std::optional<gfx::SpirvCostExcess> once = past(0);
  if (!once) return 0;
  const std::optional<gfx::SpirvCostExcess> all = past(once->cost);
  return all ? all->cost : once->cost;
}

/// The weight of a fragment stage whose `main` runs `code` on a float `a`.
uint64_t Weigh(const std::string& code) {
  const std::string text = "layout(location = 0) out vec4 color;\nvoid main() {\n  float a = gl_FragCoord.x;\n  " +
                           code + "\n  color = vec4(a);\n}\n";
  const gfx::FrontEndResult compiled =
      gfx::CompileFrontEnd({.stage = vShader::Stage::Fragment, .name = "loop.frag", .text = text});
  EXPECT_EQ(compiled.outcome, gfx::FrontEndResult::Outcome::Compiled) << compiled.message << text;
  return WeighWords(compiled.words);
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
    // The one test that leaves the loop is the && or compares with the min, not the counter with a constant.
    {"BoundByAnd", "for (int i = 0; a < 100.0 && i < 8; ++i) { @ }", kUnknown},
    {"BoundByMin", "for (int i = 0; i < min(int(a), 6); ++i) { @ }", kUnknown},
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

// The host weighs the module that a compiler process returns, which may have been taken over and may shape its loops
// as GLSL never does. Each loop below counts with a variable %i of the function's own that starts from a constant; the
// weight must count its body, at @, at least as often as it runs.

/// A fragment stage's main whose loop `loop` counts with %i, a variable of `counter` that starts at `start`.
std::string ForgedStage(const std::string& counter, const std::string& start, const std::string& loop) {
  return R"(OpCapability Shader
%glsl = OpExtInstImport "GLSL.std.450"
OpMemoryModel Logical GLSL450
OpEntryPoint Fragment %main "main" %color
OpExecutionMode %main OriginUpperLeft
OpDecorate %color Location 0
%void = OpTypeVoid
%function = OpTypeFunction %void
%float = OpTypeFloat 32
%int = OpTypeInt 32 1
%uint = OpTypeInt 32 0
%bool = OpTypeBool
%vec4 = OpTypeVector %float 4
%output = OpTypePointer Output %vec4
%color = OpVariable %output Output
%float_ptr = OpTypePointer Function %float
%counter_ptr = OpTypePointer Function )" +
         counter + R"(
%float_1 = OpConstant %float 1
%int_0 = OpConstant %int 0
%int_1 = OpConstant %int 1
%int_8 = OpConstant %int 8
%int_20 = OpConstant %int 20
%uint_0 = OpConstant %uint 0
%uint_1 = OpConstant %uint 1
%uint_big_step = OpConstant %uint 268435456
%uint_minus_10 = OpConstant %uint 4294967286
%main = OpFunction %void None %function
%entry = OpLabel
%a = OpVariable %float_ptr Function
%i = OpVariable %counter_ptr Function
%j = OpVariable %counter_ptr Function
%k = OpVariable %counter_ptr Function
OpStore %a %float_1
OpStore %i )" +
         start + "\nOpBranch %header\n" + loop + R"(
%merge = OpLabel
%result = OpLoad %float %a
%colour = OpCompositeConstruct %vec4 %result %result %result %result
OpStore %color %colour
OpReturn
OpFunctionEnd
)";
}

/// The weight that the host gives a module's entry point.
uint64_t WeighModule(const std::string& assembly) {
  std::vector<uint32_t> words;
  EXPECT_TRUE(spvtools::SpirvTools(SPV_ENV_VULKAN_1_3).Assemble(assembly, &words)) << assembly;
  return WeighWords(words);
}

/// `loop` with its @ replaced by `count` statements, each with ids of its own.
std::string WithForgedStatements(std::string loop, int count) {
  std::string statements;
  for (int n = 0; n < count; ++n) {
    const std::string id = "%s" + std::to_string(n);
    statements +=
        id + "l = OpLoad %float %a\n" + id + "s = OpExtInst %float %glsl Sin " + id + "l\nOpStore %a " + id + "s\n";
  }
  return loop.replace(loop.find('@'), 1, statements);
}

struct ForgedLoop {
  const char* name;
  const char* counter;  ///< its type
  const char* start;
  const char* loop;  ///< from its header to its merge, with @ where the statements go
  uint64_t times;    ///< that the weight counts them
};

constexpr const char* kForStep = R"(%continue = OpLabel
%w = OpLoad %int %i
%n = OpIAdd %int %w %int_1
OpStore %i %n
OpBranch %header
)";

const ForgedLoop kForgedLoops[] = {
    // As glslang makes `for (int i = 0; i < 8; ++i)`.
    {"AsGlslMakesIt", "%int", "%int_0", R"(%header = OpLabel
OpLoopMerge %merge %continue None
OpBranch %test
%test = OpLabel
%v = OpLoad %int %i
%c = OpSLessThan %bool %v %int_8
OpBranchConditional %c %body %merge
%body = OpLabel
@
OpBranch %continue
)",
     8},
    // The body ahead of the test, in the turn that leaves too: it runs twice where the counter tells once.
    {"BodyAheadOfTheTest", "%int", "%int_0", R"(%header = OpLabel
OpLoopMerge %merge %continue None
OpBranch %body
%body = OpLabel
@
%v = OpLoad %int %i
%c = OpSLessThan %bool %v %int_1
OpBranchConditional %c %continue %merge
)",
     2},
    // A test at the end of the turn that reads the counter before its step: twice, where a test after the step once.
    {"TestOfTheCounterBeforeItsStep", "%int", "%int_0", R"(%header = OpLabel
OpLoopMerge %merge %continue None
OpBranch %body
%body = OpLabel
@
OpBranch %continue
%continue = OpLabel
%v = OpLoad %int %i
%n = OpIAdd %int %v %int_1
OpStore %i %n
%c = OpSLessThan %bool %v %int_1
OpBranchConditional %c %header %merge
)",
     kUnknown},
    // A test first in the turn that reads the counter after its step, which wraps round to 0 after 16 turns.
    {"TestOfTheCounterAfterItsStep", "%uint", "%uint_0", R"(%header = OpLabel
OpLoopMerge %merge %continue None
OpBranch %body
%body = OpLabel
%v = OpLoad %uint %i
%n = OpIAdd %uint %v %uint_big_step
OpStore %i %n
%w = OpLoad %uint %i
%c = OpINotEqual %bool %w %uint_0
@
OpBranchConditional %c %continue %merge
%continue = OpLabel
OpBranch %header
)",
     kUnknown},
    // An unsigned counter from 2^32 - 10 that a signed test reads as -10: 30 turns where the type tells none.
    {"SignedTestOfAnUnsignedCounter", "%uint", "%uint_minus_10", R"(%header = OpLabel
OpLoopMerge %merge %continue None
OpBranch %test
%test = OpLabel
%v = OpLoad %uint %i
%c = OpSLessThan %bool %v %int_20
OpBranchConditional %c %body %merge
%body = OpLabel
@
OpBranch %continue
%continue = OpLabel
%w = OpLoad %uint %i
%n = OpIAdd %uint %w %uint_1
OpStore %i %n
OpBranch %header
)",
     kUnknown},
    // The step in a case of a switch in the continue construct, which other turns pass over.
    {"StepInACaseOfTheContinue", "%int", "%int_0", R"(%header = OpLabel
OpLoopMerge %merge %continue None
OpBranch %test
%test = OpLabel
%v = OpLoad %int %i
%c = OpSLessThan %bool %v %int_8
OpBranchConditional %c %body %merge
%body = OpLabel
@
OpBranch %continue
%continue = OpLabel
%f = OpLoad %float %a
%choice = OpConvertFToS %int %f
OpSelectionMerge %stepped None
OpSwitch %choice %stepped 1 %step
%step = OpLabel
%w = OpLoad %int %i
%n = OpIAdd %int %w %int_1
OpStore %i %n
OpBranch %stepped
%stepped = OpLabel
OpBranch %header
)",
     kUnknown},
    // Loops three deep, the outer's step where the middle one ends and the middle's where the inner one does, each
    // inner loop leaving from its body: 8 turns of 8 of 8.
    {"StepsWhereInnerLoopsEnd", "%int", "%int_0", R"(%header = OpLabel
OpLoopMerge %merge %continue None
OpBranch %test
%test = OpLabel
%v = OpLoad %int %i
%c = OpSLessThan %bool %v %int_8
OpBranchConditional %c %middle_start %merge
%middle_start = OpLabel
OpStore %j %int_0
OpBranch %middle
%middle = OpLabel
OpLoopMerge %continue %middle_continue None
OpBranch %middle_test
%middle_test = OpLabel
%jv = OpLoad %int %j
%jc = OpSLessThan %bool %jv %int_8
OpBranchConditional %jc %inner_start %continue
%inner_start = OpLabel
OpStore %k %int_0
OpBranch %inner
%inner = OpLabel
OpLoopMerge %middle_continue %inner_continue None
OpBranch %inner_test
%inner_test = OpLabel
%kv = OpLoad %int %k
%kc = OpSLessThan %bool %kv %int_8
OpBranchConditional %kc %inner_body %middle_continue
%inner_body = OpLabel
@
OpBranch %inner_continue
%inner_continue = OpLabel
%kw = OpLoad %int %k
%kn = OpIAdd %int %kw %int_1
OpStore %k %kn
OpBranch %inner
%middle_continue = OpLabel
%jw = OpLoad %int %j
%jn = OpIAdd %int %jw %int_1
OpStore %j %jn
OpBranch %middle
%continue = OpLabel
%w = OpLoad %int %i
%n = OpIAdd %int %w %int_1
OpStore %i %n
OpBranch %header
)",
     512},
};

TEST(LoopWeight, TheHostCountsAForgedLoopAtLeastAsOftenAsItRuns) {
  // The statements without a loop.
  const auto weighPlain = [](int statements) {
    return WeighModule(
        ForgedStage("%int", "%int_0", WithForgedStatements("%header = OpLabel\n@\nOpBranch %merge\n", statements)));
  };
  for (const ForgedLoop& forged : kForgedLoops) {
    SCOPED_TRACE(forged.name);
    std::string loop = forged.loop;
    if (loop.find("%continue = OpLabel") == std::string::npos) loop += kForStep;
    const auto weigh = [&](int statements) {
      return WeighModule(ForgedStage(forged.counter, forged.start, WithForgedStatements(loop, statements)));
    };
    const uint64_t once = weigh(1);
    const uint64_t statement = weighPlain(2) - weighPlain(1);
    ASSERT_GT(statement, 0u);
    EXPECT_EQ((weigh(2) - once) / statement, forged.times);
  }
}

}  // namespace
