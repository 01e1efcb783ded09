// A block of a client's code that ends as unreachable returns instead, which a device's compiler cannot build on.

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include <spirv-tools/libspirv.hpp>

#include "graphics/vulkan/spirv/SpirvModule.h"

namespace {

// A fragment stage whose function %half ends as unreachable where its argument is large, as its main does where the
// fragment lies far to the right: both paths run.
constexpr const char* kReached = R"(OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint Fragment %main "main" %coord %color
OpExecutionMode %main OriginUpperLeft
OpDecorate %coord BuiltIn FragCoord
OpDecorate %color Location 0
%void = OpTypeVoid
%bool = OpTypeBool
%float = OpTypeFloat 32
%vec4 = OpTypeVector %float 4
%float_half = OpConstant %float 0.5
%float_far = OpConstant %float 1000
%main_type = OpTypeFunction %void
%half_type = OpTypeFunction %float %float
%in_vec4 = OpTypePointer Input %vec4
%out_vec4 = OpTypePointer Output %vec4
%coord = OpVariable %in_vec4 Input
%color = OpVariable %out_vec4 Output
%half = OpFunction %float None %half_type
%x = OpFunctionParameter %float
%half_entry = OpLabel
%large = OpFOrdGreaterThan %bool %x %float_far
OpSelectionMerge %half_merge None
OpBranchConditional %large %half_dead %half_merge
%half_dead = OpLabel
OpUnreachable
%half_merge = OpLabel
%halved = OpFMul %float %x %float_half
OpReturnValue %halved
OpFunctionEnd
%main = OpFunction %void None %main_type
%entry = OpLabel
%place = OpLoad %vec4 %coord
%px = OpCompositeExtract %float %place 0
%far = OpFOrdGreaterThan %bool %px %float_far
OpSelectionMerge %merge None
OpBranchConditional %far %dead %merge
%dead = OpLabel
OpUnreachable
%merge = OpLabel
%value = OpFunctionCall %float %half %px
%shade = OpCompositeConstruct %vec4 %value %value %value %value
OpStore %color %shade
OpReturn
OpFunctionEnd
)";

TEST(UnreachableReturnsTest, EachUnreachableEndReturnsAndTheStageStaysValid) {
  const spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_3);
  std::vector<uint32_t> words;
  ASSERT_TRUE(tools.Assemble(kReached, &words));
  ASSERT_TRUE(tools.Validate(words));
  gfx::SpirvModule module(words);
  module.ReturnWhereUnreachable();
  const auto count = [&](spv::Op op) {
    return std::ranges::count(module.Code(), op, &gfx::SpirvModule::Instruction::op);
  };
  EXPECT_EQ(count(spv::OpUnreachable), 0);
  EXPECT_EQ(count(spv::OpReturn), 2);
  EXPECT_EQ(count(spv::OpReturnValue), 2);
  const std::vector<uint32_t> returning = module.Assemble();
  std::string text;
  tools.Disassemble(returning, &text);
  EXPECT_TRUE(tools.Validate(returning)) << text;
}

}  // namespace
