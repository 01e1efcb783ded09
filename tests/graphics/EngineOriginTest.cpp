// The host's own compile of the engine's part of a client stage, which the proofs compare the client's stage with.

#include <gmock/gmock.h>

#include <string>

#include "graphics/vulkan/spirv/EngineAddressing.h"
#include "graphics/vulkan/spirv/GlslFrontEnd.h"

namespace {

using gfx::FrontEndRequest;
using gfx::FrontEndResult;

constexpr const char* kClientText = "float ClientShade() { return 0.5; }\n";

struct EngineText {
  const char* name;
  const char* text;  ///< calls ClientShade, which the client's text defines, and EngineHelper, which it defines
};

// Whether the engine's text gives a function a body shows in its words or only once macros are expanded.
const EngineText kEngineTexts[] = {
    {"BodiesInItsWords",
     "float EngineHelper();\n"
     "float ClientShade();\n"
     "float EngineHelper() { return 1.0; }\n"
     "layout(location = 0) out vec4 color;\n"
     "void main() { color = vec4(EngineHelper() + ClientShade()); }\n"},
    {"ABodyMadeByAMacro",
     "#define DEFINE_HELPER(kind) float kind##Helper() { return 1.0; }\n"
     "float EngineHelper();\n"
     "float ClientShade();\n"
     "DEFINE_HELPER(Engine)\n"
     "layout(location = 0) out vec4 color;\n"
     "void main() { color = vec4(EngineHelper() + ClientShade()); }\n"},
    {"ABodyUnderAnotherName",
     "float EngineHelper();\n"
     "float ClientShade();\n"
     "#define Helper EngineHelper\n"
     "float Helper() { return 1.0; }\n"
     "layout(location = 0) out vec4 color;\n"
     "void main() { color = vec4(EngineHelper() + ClientShade()); }\n"},
};

class EngineOriginTest : public testing::TestWithParam<EngineText> {};

TEST_P(EngineOriginTest, ProvesTheEnginesFunctionWhateverTheTextShowsOfItsBody) {
  const std::string engineText = GetParam().text;
  const FrontEndRequest request{
      .stage = vShader::Stage::Fragment, .name = GetParam().name, .text = engineText + kClientText, .isClient = true};
  const FrontEndResult compiled = gfx::CompileFrontEnd(request);
  ASSERT_EQ(compiled.outcome, FrontEndResult::Outcome::Compiled) << compiled.message;

  gfx::EngineOrigin origin(request, engineText.size(), compiled);
  EXPECT_EQ(origin.ProveWellFormed(), std::nullopt);
  EXPECT_TRUE(origin.ProveEngines("EngineHelper("));
  // The client's function is not the engine's stand-in for it.
  EXPECT_FALSE(origin.ProveEngines("ClientShade("));
}

INSTANTIATE_TEST_SUITE_P(Texts, EngineOriginTest, testing::ValuesIn(kEngineTexts),
                         [](const testing::TestParamInfo<EngineText>& info) { return info.param.name; });

}  // namespace
