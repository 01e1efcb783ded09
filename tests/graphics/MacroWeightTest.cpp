// What a stage's macros stand for is weighed before glslang's preprocessor, which has no limit of its own, expands
// them: each limit is passed where its text passes it, and a text within all three is let through.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "graphics/vulkan/spirv/MacroExpansion.h"

namespace {

using gfx::MacroExcess;
using Limit = MacroExcess::Limit;

/// Lines of `#define` that each stand for the one before twice, from `E0`, which stands for `first`.
std::string Doubling(int count, const std::string& first) {
  std::string text = "#define E0 " + first + "\n";
  for (int i = 1; i < count; ++i) {
    text += "#define E" + std::to_string(i) + " E" + std::to_string(i - 1) + " E" + std::to_string(i - 1) + "\n";
  }
  return text;
}

/// Macros that each name the one before, `count` deep.
std::string Chain(int count) {
  std::string text = "#define C0 1\n";
  for (int i = 1; i < count; ++i) text += "#define C" + std::to_string(i) + " C" + std::to_string(i - 1) + "\n";
  return text;
}

std::string Repeated(const std::string& text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

struct Case {
  const char* what;
  std::string text;
  gfx::MacroLimits limits;
  std::optional<Limit> passed;  ///< none where the text is within every limit
  uint32_t line = 0;
};

constexpr uint64_t kMany = uint64_t{1} << 40;

TEST(MacroWeightTest, EachLimitIsPassedOnTheLineThatPassesIt) {
  const Case cases[] = {
      {"twenty doublings", Doubling(20, "x") + "float a = E19;\n", {1u << 20, 64, kMany}, std::nullopt},
      {"forty doublings", Doubling(40, "x") + "float a = 1.0;\nfloat b = E39;\n", {1u << 20, 64, kMany}, Limit::Tokens,
       42},
      // Each call takes steps of its own, past the few tokens that it stands for.
      {"many calls", "#define P(x) x\nint a = 0;\nint b = 0" + Repeated(" + P(1)", 2000) + ";\n", {kMany, 64, 1u << 12},
       Limit::Steps, 3},
      {"few calls", "#define P(x) x\nint b = 0" + Repeated(" + P(1)", 200) + ";\n", {kMany, 64, 1u << 12},
       std::nullopt},
      {"a chain within the depth", Chain(10) + "int a = C9;\n", {kMany, 10, kMany}, std::nullopt},
      {"a chain past the depth", Chain(12) + "int a = 0;\nint b = C11;\n", {kMany, 10, kMany}, Limit::Depth, 14},
      // Each argument counts as often as its parameter stands in the body.
      {"calls inside arguments", "#define T(x) x x x x\nint a = T(T(T(T(T(T(T(T(T(T(1))))))))));\n",
       {1u << 19, 64, kMany}, Limit::Tokens, 2},
      // The tokenizer reads a name that ends the text another way than one that something follows: each must read the
      // whole name, which here is a macro only whole.
      {"a macro that ends the text", "#define AB x x\nint a = AB", {4, 64, kMany}, Limit::Tokens, 2},
      {"a macro before the text's end", "#define AB x x\nint a = AB\n", {4, 64, kMany}, Limit::Tokens, 2},
      {"a name that ends the text", "#define AB x x\nint a = A", {4, 64, kMany}, std::nullopt},
      {"a directive that ends the text", "int a = AB\n#define AB", {4, 64, kMany}, std::nullopt},
  };
  for (const Case& test : cases) {
    const std::optional<MacroExcess> excess = gfx::FindExpansionPast("", test.text, test.limits);
    ASSERT_EQ(excess.has_value(), test.passed.has_value()) << test.what;
    if (!excess) continue;
    EXPECT_EQ(excess->limit, *test.passed) << test.what;
    EXPECT_EQ(excess->line, test.line) << test.what;
  }
}

}  // namespace
