// Which variables of a client's functions start as zero: those that some path can read before it stores them whole.

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <spirv-tools/libspirv.hpp>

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
  const std::vector<bool> storedFirst = gfx::FindStoredBeforeUse(module.Code());
  EXPECT_TRUE(kept < storedFirst.size() && storedFirst[kept]);
  constexpr uint64_t kTooFew = 8;
  EXPECT_TRUE(std::ranges::none_of(gfx::FindStoredBeforeUse(module.Code(), kTooFew), std::identity()));
}

// A module from a compiler process taken over can use a variable in ways that GLSL never writes. Each body below but
// the first reads %v, or may, before it stores it whole on some path, or stores only part of it first: %v starts as
// zero.

/// A fragment stage's main that declares %v, an array of two floats, and %w, a float, and runs `body` after its entry
/// block's label and variables; the label %end returns.
std::string ForgedMain(const std::string& body) {
  return R"(OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint Fragment %main "main" %color
OpExecutionMode %main OriginUpperLeft
OpName %v "v"
OpDecorate %color Location 0
%void = OpTypeVoid
%function = OpTypeFunction %void
%float = OpTypeFloat 32
%uint = OpTypeInt 32 0
%bool = OpTypeBool
%uint_0 = OpConstant %uint 0
%uint_1 = OpConstant %uint 1
%uint_2 = OpConstant %uint 2
%float_1 = OpConstant %float 1
%true = OpConstantTrue %bool
%pair = OpTypeArray %float %uint_2
%pair_ptr = OpTypePointer Function %pair
%float_ptr = OpTypePointer Function %float
%output = OpTypePointer Output %float
%color = OpVariable %output Output
%ones = OpConstantComposite %pair %float_1 %float_1
%reads_pair = OpTypeFunction %float %pair_ptr
%reader = OpFunction %float None %reads_pair
%pointer = OpFunctionParameter %pair_ptr
%reader_entry = OpLabel
%first_ptr = OpAccessChain %float_ptr %pointer %uint_0
%first = OpLoad %float %first_ptr
OpReturnValue %first
OpFunctionEnd
%main = OpFunction %void None %function
%entry = OpLabel
%v = OpVariable %pair_ptr Function
%w = OpVariable %pair_ptr Function
)" + body + R"(
%end = OpLabel
%read_ptr = OpAccessChain %float_ptr %v %uint_1
%read = OpLoad %float %read_ptr
OpStore %color %read
OpReturn
OpFunctionEnd
)";
}

struct ForgedUse {
  const char* name;
  const char* body;
  bool isZeroed = true;
};

const ForgedUse kForgedUses[] = {
    {"StoredWholeFirst", "OpStore %v %ones\nOpBranch %end", false},
    {"CopiedFromFirst", "OpCopyMemory %w %v\nOpStore %v %ones\nOpBranch %end"},
    {"CopiedIntoFirst", "OpCopyMemory %v %w\nOpBranch %end"},
    {"PassedToACallFirst", "%got = OpFunctionCall %float %reader %v\nOpStore %v %ones\nOpBranch %end"},
    {"CopiedPointerStoredThrough", "%alias = OpCopyObject %pair_ptr %v\nOpStore %alias %ones\nOpBranch %end"},
    {"PartOfItStored",
     "%part = OpAccessChain %float_ptr %v %uint_0\nOpStore %part %float_1\nOpBranch %end"},
    {"StoredOnOneCaseOfASwitch", R"(OpSelectionMerge %end None
OpSwitch %uint_0 %stores 1 %end
%stores = OpLabel
OpStore %v %ones
OpBranch %end)"},
    {"StoredOnlyWhereNoPathGoes", R"(OpBranch %end
%nowhere = OpLabel
OpStore %v %ones
OpBranch %end)"},
    {"StoredInALoopAfterItsRead", R"(OpBranch %header
%header = OpLabel
OpLoopMerge %merge %continue None
OpBranch %body
%body = OpLabel
%inside_ptr = OpAccessChain %float_ptr %v %uint_0
%inside = OpLoad %float %inside_ptr
OpStore %v %ones
OpBranchConditional %true %continue %merge
%continue = OpLabel
OpBranch %header
%merge = OpLabel
OpBranch %end)"},
};

TEST(StoredBeforeUseTest, AForgedModuleThatUsesAVariableBeforeStoringItWholeKeepsItsZero) {
  for (const ForgedUse& forged : kForgedUses) {
    SCOPED_TRACE(forged.name);
    const std::string assembly = ForgedMain(forged.body);
    std::vector<uint32_t> words;
    const spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_3);
    ASSERT_TRUE(tools.Assemble(assembly, &words)) << assembly;
    ASSERT_TRUE(tools.Validate(words)) << assembly;
    gfx::SpirvModule module(words);
    module.ZeroUninitialisedVariables();
    EXPECT_EQ(InitialisedVariables(module.Assemble()).at("v"), forged.isZeroed);
  }
}

// A function that ends without returning gives back an undefined value, which a device may take from a register that
// another draw left: every such value is zero, and the module stays valid.
TEST(StoredBeforeUseTest, AnUndefinedValueIsZero) {
  const gfx::FrontEndResult compiled = gfx::CompileFrontEnd(
      {.stage = vShader::Stage::Fragment,
       .name = "Undefined",
       .text = "layout(location = 0) out vec4 color;\n"
               "float Chosen(float x) { if (x > 1.0) return 1.0; }\n"
               "void main() { color = vec4(Chosen(gl_FragCoord.x)); }\n"});
  ASSERT_EQ(compiled.outcome, gfx::FrontEndResult::Outcome::Compiled) << compiled.message;
  const auto countOf = [](std::span<const uint32_t> words, spv::Op counted) {
    size_t count = 0;
    gfx::SpirvModule::ForEachInstruction(words, [&](spv::Op op, std::span<const uint32_t>) { count += op == counted; });
    return count;
  };
  ASSERT_EQ(countOf(compiled.words, spv::OpUndef), 1u);
  gfx::SpirvModule module(compiled.words);
  module.ZeroUninitialisedVariables();
  const std::vector<uint32_t> zeroed = module.Assemble();
  EXPECT_EQ(countOf(zeroed, spv::OpUndef), 0u);
  EXPECT_EQ(countOf(zeroed, spv::OpConstantNull), countOf(compiled.words, spv::OpConstantNull) + 1);
  std::string problems;
  spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_3);
  tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* message) {
    problems += message;
  });
  EXPECT_TRUE(tools.Validate(zeroed)) << problems;
}

// A module from a compiler process taken over can nest types as deep as its words allow, which a walk down each type
// would follow on the host's stack: a private global of the deepest still starts as zero.
TEST(StoredBeforeUseTest, AGlobalOfTypesNestedDeepStartsAsZero) {
  constexpr uint32_t kDepth = 100000;
  std::string assembly = "OpCapability Shader\nOpMemoryModel Logical GLSL450\nOpEntryPoint Fragment %main \"main\"\n"
                         "OpExecutionMode %main OriginUpperLeft\n%void = OpTypeVoid\n%function = OpTypeFunction %void\n"
                         "%t0 = OpTypeFloat 32\n";
  for (uint32_t level = 1; level <= kDepth; ++level) {
    assembly += "%t" + std::to_string(level) + " = OpTypeStruct %t" + std::to_string(level - 1) + "\n";
  }
  assembly += "%pointer = OpTypePointer Private %t" + std::to_string(kDepth) +
              "\n%deep = OpVariable %pointer Private\n%main = OpFunction %void None %function\n%entry = OpLabel\n"
              "OpReturn\nOpFunctionEnd\n";
  std::vector<uint32_t> words;
  ASSERT_TRUE(spvtools::SpirvTools(SPV_ENV_VULKAN_1_3).Assemble(assembly, &words));
  gfx::SpirvModule module(words);
  module.ZeroUninitialisedVariables();
  size_t zeroed = 0;
  gfx::SpirvModule::ForEachInstruction(module.Assemble(), [&](spv::Op op, std::span<const uint32_t> operands) {
    constexpr size_t kInitialised = 4;  // the type, the result, the storage class and the initialiser
    zeroed += op == spv::OpVariable && operands.size() == kInitialised;
  });
  EXPECT_EQ(zeroed, 1u);
}

}  // namespace
