// A geometry stage's emits past the vertices that it declares do nothing, in every shape of code that can hold them.

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include <spirv-tools/libspirv.hpp>

#include "graphics/vulkan/spirv/SpirvModule.h"

namespace {

/// A geometry stage of three vertices whose main runs `body` after its entry block's label; the label %end returns.
std::string GeometryMain(const std::string& body) {
  // The body lands inside the %entry block, so it must end that block itself and finally branch to
  // %end. It may use the constants declared above it. OutputVertices 3 is the limit that the
  // guards have to enforce.
  return R"(OpCapability Geometry
OpMemoryModel Logical GLSL450
OpEntryPoint Geometry %main "main" %position
OpExecutionMode %main Triangles
OpExecutionMode %main Invocations 1
OpExecutionMode %main OutputTriangleStrip
OpExecutionMode %main OutputVertices 3
OpDecorate %position BuiltIn Position
%void = OpTypeVoid
%function = OpTypeFunction %void
%float = OpTypeFloat 32
%vec4 = OpTypeVector %float 4
%bool = OpTypeBool
%int = OpTypeInt 32 1
%int_0 = OpConstant %int 0
%int_1 = OpConstant %int 1
%int_40 = OpConstant %int 40
%true = OpConstantTrue %bool
%output = OpTypePointer Output %vec4
%position = OpVariable %output Output
%main = OpFunction %void None %function
%entry = OpLabel
)" + body + R"(
%end = OpLabel
OpReturn
OpFunctionEnd
)";
}

struct Shape {
  const char* name;
  const char* body;
};

// The shapes hold one, three and one emit instructions. In the second, the OpPhi names %entry and
// %other as predecessors, so a guard that splits either block must also correct the phi. In the
// third, a single emit runs for %i from 0 to 40, 41 times in all, which shows that the limit must
// be counted at run time and not by instructions.
const Shape kShapes[] = {
    {"Alone", "OpEmitVertex\nOpBranch %end"},
    {"TwoInABlockThatAPhiNames", R"(OpEmitVertex
OpEmitVertex
OpSelectionMerge %joined None
OpBranchConditional %true %other %joined
%other = OpLabel
OpEmitVertex
OpBranch %joined
%joined = OpLabel
%which = OpPhi %int %int_0 %entry %int_1 %other
OpBranch %end)"},
    {"InALoop", R"(OpBranch %header
%header = OpLabel
%i = OpPhi %int %int_0 %entry %next %continue
OpLoopMerge %merge %continue None
OpBranch %body
%body = OpLabel
OpEmitVertex
OpEndPrimitive
%more = OpSLessThan %bool %i %int_40
OpBranchConditional %more %continue %merge
%continue = OpLabel
%next = OpIAdd %int %i %int_1
OpBranch %header
%merge = OpLabel
OpBranch %end)"},
};

TEST(EmitGuardsTest, EachEmitIsCountedAndTheStageStaysValid) {
  const spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_3);
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const std::string assembly = GeometryMain(shape.body);
    std::vector<uint32_t> words;
    ASSERT_TRUE(tools.Assemble(assembly, &words)) << assembly;
    // Checking the input first means that a failure after the rewrite comes from the rewrite and
    // not from the shape's own text.
    ASSERT_TRUE(tools.Validate(words)) << assembly;
    gfx::SpirvModule module(words);
    // Counted before BoundEmittedVertices changes the module.
    const auto emits = std::ranges::count(module.Code(), spv::OpEmitVertex, &gfx::SpirvModule::Instruction::op);
    module.BoundEmittedVertices();
    // No shape holds an OpULessThan of its own, as the loop compares with the signed OpSLessThan,
    // so each one found here was added as a guard.
    const auto compares = std::ranges::count(module.Code(), spv::OpULessThan, &gfx::SpirvModule::Instruction::op);
    EXPECT_EQ(compares, emits);
    const std::vector<uint32_t> guarded = module.Assemble();
    std::string text;
    // The disassembly serves only as the message if validation fails.
    tools.Disassemble(guarded, &text);
    EXPECT_TRUE(tools.Validate(guarded)) << text;
  }
}

}  // namespace
