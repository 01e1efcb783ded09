/*
 * Checks how option sets are reduced to handles and how conditions are evaluated against defines.
 * Sets with equal content must give the same handle, whatever order or operation produced them, so
 * the tests compare handles directly and spell out the content where order or duplicates matter.
 * The condition tests need no handles: they pass lists of names and text values straight to the
 * evaluator.
 */
#include <gtest/gtest.h>

#include "shaders/permutation/ShaderConditions.h"
#include "shaders/vShaderOptions.h"
#include "support/LogCapture.h"

namespace {

using Handle = vShaderOptions::Handle;
using Common = vShaderOptions::ECommonShaderOption;

Handle Set(const vArray<vShaderOptionDesc>& options) { return vShaderOptions::Create(options); }

// Lists options in the order the set stores them, with a space after each, so the expected strings
// end in one.
std::string Describe(Handle set) {
  vArray<vShader::Macro> macros;
  vShaderOptions::ListOptions(set, macros);
  std::string text;
  for (const auto& [name, value] : macros) text += std::string(name) + "=" + value.GetString() + " ";
  return text;
}

TEST(ShaderOptions, CommonOptionsHaveFixedIndicesAndHandles) {
  for (uint16_t index = 0; index < vShaderOptions::kCommonOptionCount; ++index) {
    // Handle 0 is the empty set, so a common option with value 1 gets its index plus one: Fog,
    // index 41, has handle 42.
    EXPECT_EQ(Set({{vShaderOptions::GetCommonOptionString(static_cast<Common>(index)), 1}}), Handle(index + 1u));
    EXPECT_EQ(vShaderOptions::Create(vRuntimeShaderOption{index, 1}), Handle(index + 1u));
  }
  EXPECT_EQ(vShaderOptions::GetCommonOptionIndex(Common::Fog), 41);
  EXPECT_STREQ(vShaderOptions::GetCommonOptionString(Common::Fog), "Fog");
  EXPECT_STREQ(vShaderOptions::GetCommonOptionString(Common::RefPlaneLabel), "RefPlaneLabel");
  // Another value or another case of the name falls outside these fixed handles.
  EXPECT_GT(Set({{"Fog", 2}}).value, 67u);
  EXPECT_GT(Set({{"fog", 1}}).value, 67u);
}

TEST(ShaderOptions, EqualSetsShareAHandleHoweverTheyWereMade) {
  const Handle set = Set({{"Mine", 3}, {"Fog", 65535}, {"VertexColor", 1}});
  EXPECT_EQ(Describe(set), "VertexColor=1 Fog=65535 Mine=3 ");
  EXPECT_EQ(Set({{"VertexColor", 1}, {"Mine", 3}, {"Fog", 65535}}), set);
  // Mine is in both sets with the same value, which is no conflict.
  EXPECT_EQ(vShaderOptions::CombineOptions(Set({{"Fog", 65535}, {"Mine", 3}}), Set({{"VertexColor", 1}, {"Mine", 3}})),
            set);
  EXPECT_EQ(vShaderOptions::EnableOption(vShaderOptions::DisableOption(set, "Fog"), "Fog", 65535), set);
  EXPECT_EQ(vShaderOptions::DisableOption(set, "Absent"), set);
  EXPECT_EQ(vShaderOptions::CombineOptions({}, set), set);
  EXPECT_EQ(Set({}), Handle());
}

TEST(ShaderOptions, DuplicatesStayAndZeroCountsAsEnabled) {
  const Handle set = Set({{"Fog", 2}, {"Fog", 0}});
  // Duplicates are ordered by value, and disabling the name removes both.
  EXPECT_EQ(Describe(set), "Fog=0 Fog=2 ");
  EXPECT_TRUE(vShaderOptions::IsEnabled(Set({{"Fog", 0}}), "Fog"));
  EXPECT_FALSE(vShaderOptions::IsEnabled(set, "Clipping"));
  EXPECT_EQ(vShaderOptions::DisableOption(set, "Fog"), Handle());
}

TEST(ShaderOptions, InAConflictTheOrderFirstAskedWins) {
  test::LogCapture log;
  const Handle a = Set({{"100%s", 1}});
  const Handle b = Set({{"100%s", 2}});
  EXPECT_EQ(vShaderOptions::CombineOptions(b, a), b);
  // The result for this pair was settled by the call above, where b came first and won; swapping
  // the arguments neither changes it nor logs again.
  EXPECT_EQ(vShaderOptions::CombineOptions(a, b), b);
  EXPECT_EQ(log.Count("Shader options conflict, result is undefined: 100%s"), 1u);
  // Enabling does not overwrite a value already set.
  EXPECT_EQ(vShaderOptions::EnableOption(a, "100%s", 3), a);
}

TEST(ShaderOptions, ANullNameIsReportedAndChangesNothing) {
  test::LogCapture log;
  const Handle set = Set({{"Fog", 1}});
  const char* const name = nullptr;
  EXPECT_EQ(vShaderOptions::EnableOption(set, name), set);
  EXPECT_EQ(vShaderOptions::DisableOption(set, name), set);
  EXPECT_FALSE(vShaderOptions::IsEnabled(set, name));
  EXPECT_EQ(log.Count("iStr"), 3u);
}

TEST(ShaderConditions, EachFormOfCondition) {
  // The first Zero counts, so Zero=0 holds and Zero=1 fails. Equality compares text ("03" is not
  // "3"), while > compares numbers and reads "x" as 0. Neither != nor >= is an operator of its
  // own: Zero!=0 holds, and Three>=1 fails.
  const vShaderDefines defines = {{"Zero", "0"}, {"Zero", "1"}, {"Three", "03"}, {"Word", "x"}, {"A=B", "E"}};
  for (const char* holds : {"Zero", "!Absent", "Zero=0", "Zero=", "Three>2", "Three>", "Word>-1", "A=B=E", "Zero!=0"}) {
    EXPECT_TRUE(EvaluateShaderCondition(holds, defines)) << holds;
  }
  for (const char* fails : {"Absent", "", "!Zero", "Zero=1", "Three=3", "Three>3", "Word>0", "Absent>", "Three>=1"}) {
    EXPECT_FALSE(EvaluateShaderCondition(fails, defines)) << fails;
  }
}

TEST(ShaderConditions, GroupsAreAnOrOfAnds) {
  const vEffectConditionList groups = {{"A", "B"}, {"D"}};
  EXPECT_TRUE(EvaluateShaderConditions(groups, {{"A", "1"}, {"D", "1"}}));
  EXPECT_TRUE(EvaluateShaderConditions(groups, {{"A", "1"}, {"B", "1"}}));
  EXPECT_FALSE(EvaluateShaderConditions(groups, {{"A", "1"}, {"E", "1"}}));
  EXPECT_TRUE(EvaluateShaderConditions({}, {}));
  // An empty group asks for nothing and therefore holds, even beside one that fails.
  EXPECT_TRUE(EvaluateShaderConditions({{"A"}, {}}, {}));
}

}  // namespace
