// Which variables of a client's functions start as zero: those that some path can read before it stores them whole.

#include <gmock/gmock.h>

#include <map>

#include "graphics/vulkan/spirv/GlslFrontEnd.h"
#include "graphics/vulkan/spirv/SpirvModule.h"
#include "graphics/vulkan/spirv/StoredBeforeUse.h"

namespace {

struct Case {
  const char* variable;
  const char* body;  ///< of a fragment stage's main, which writes `color`
  bool isZeroed;
};

constexpr Case kCases[] = {
    {"kept", "vec4 kept = gl_FragCoord; color = kept;", false},
    {"both", "vec4 both; if (gl_FragCoord.x > 1.0) both = vec4(1.0); else both = vec4(2.0); color = both;", false},
    {"chosen",
     "vec4 chosen; switch (int(gl_FragCoord.x)) { case 0: chosen = vec4(1.0); break; default: chosen = vec4(2.0); }"
     " color = chosen;",
     false},
    {"weights",
     "float weights[4] = float[4](gl_FragCoord.x, 1.0, 2.0, 3.0); weights[int(gl_FragCoord.y) % 4] = 1.0;"
     " color = vec4(weights[int(gl_FragCoord.x) % 4]);",
     false},
    {"maybe", "vec4 maybe; if (gl_FragCoord.x > 1.0) maybe = vec4(1.0); color = maybe;", true},
    {"parts", "float parts[4]; parts[0] = 1.0; color = vec4(parts[int(gl_FragCoord.x) % 4]);", true},
    {"last", "float last; for (int i = 0; i < int(gl_FragCoord.x); ++i) last = float(i); color = vec4(last);", true},
    {"sum", "float sum; for (int i = 0; i < 4; ++i) sum = sum + 1.0; color = vec4(sum);", true},
    {"early", "vec4 early; if (gl_FragCoord.x > 1.0) { color = early; return; } early = vec4(1.0); color = early;",
     true},
};

gfx::FrontEndResult CompileMain(const char* body) {
  return gfx::CompileFrontEnd(
      {.stage = vShader::Stage::Fragment,
       .name = "Stored",
       .text = std::string("layout(location = 0) out vec4 color;\nvoid main() { ") + body + " }\n"});
}

/// Whether each variable of a function has an initialiser, by its name.
std::map<std::string, bool> InitialisedVariables(std::span<const uint32_t> words) {
  std::map<uint32_t, std::string> names;
  std::map<std::string, bool> initialised;
  gfx::SpirvModule::ForEachInstruction(words, [&](spv::Op op, std::span<const uint32_t> operands) {
    if (op == spv::OpName) names[operands[0]] = gfx::SpirvModule::DecodeString(operands.subspan(1));
    if (op == spv::OpVariable && operands[2] == spv::StorageClassFunction)
      initialised[names[operands[1]]] = operands.size() > 3;
  });
  return initialised;
}

TEST(StoredBeforeUseTest, OnlyAVariableThatSomePathReadsBeforeStoringItWholeStartsAsZero) {
  for (const Case& tried : kCases) {
    SCOPED_TRACE(tried.body);
    const gfx::FrontEndResult compiled = CompileMain(tried.body);
    ASSERT_EQ(compiled.outcome, gfx::FrontEndResult::Outcome::Compiled) << compiled.message;
    gfx::SpirvModule module(compiled.words);
    module.ZeroUninitialisedVariables();
    const std::map<std::string, bool> initialised = InitialisedVariables(module.Assemble());
    ASSERT_TRUE(initialised.contains(tried.variable));
    EXPECT_EQ(initialised.at(tried.variable), tried.isZeroed);
  }
}

// A module from a compiler process that was taken over can hold functions of any size that nothing calls: where the
// search runs out of steps, every variable of the function keeps its zero.
TEST(StoredBeforeUseTest, AFunctionTooLargeForTheStepsKeepsEveryVariableZeroed) {
  const gfx::FrontEndResult compiled = CompileMain("vec4 kept = gl_FragCoord; color = kept;");
  ASSERT_EQ(compiled.outcome, gfx::FrontEndResult::Outcome::Compiled) << compiled.message;
  gfx::SpirvModule module(compiled.words);
  gfx::SpirvId kept = 0;  // the function's one variable
  for (const gfx::SpirvModule::Instruction& instruction : module.Code()) {
    constexpr size_t kStorage = 2;  // after the result type and id
    const bool isFunctions = instruction.op == spv::OpVariable &&
                             instruction.operands[kStorage] == spv::StorageClassFunction;
    if (isFunctions) kept = instruction.operands[1];
  }
  ASSERT_NE(kept, 0u);
  EXPECT_TRUE(gfx::FindStoredBeforeUse(module.Code()).contains(kept));
  constexpr uint64_t kTooFew = 8;
  EXPECT_TRUE(gfx::FindStoredBeforeUse(module.Code(), kTooFew).empty());
}

}  // namespace
