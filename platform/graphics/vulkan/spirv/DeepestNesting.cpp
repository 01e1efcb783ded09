#include "graphics/vulkan/spirv/DeepestNesting.h"

namespace gfx {
namespace {

/// Deeper than any shipped or test source nests its brackets.
constexpr uint32_t kTellingDepth = 64;

struct Nesting {
  uint32_t depth = 0;
  uint32_t line = 1;  ///< where it first reaches its depth
};

bool IsPrefixOperator(char character) {
  return character == '!' || character == '-' || character == '+' || character == '~';
}

/// Brackets of every kind, outside comments, and the operators that stand one after another before an operand, each of
/// which the compiler also recurses into, as far as they nest at once; a bracket closed too often counts as none.
Nesting FindDeepest(std::string_view text) {
  Nesting deepest;
  uint32_t brackets = 0;
  uint32_t operators = 0;  // in a row, with only blanks between
  uint32_t line = 1;
  for (size_t at = 0; at < text.size(); ++at) {
    const char character = text[at];
    if (IsPrefixOperator(character)) {
      ++operators;
    } else if (character != ' ' && character != '\t') {
      operators = 0;
    }
    if (character == '\n') {
      ++line;
    } else if (text.substr(at, 2) == "//") {
      at = std::min(text.find('\n', at), text.size()) - 1;
    } else if (text.substr(at, 2) == "/*") {
      const size_t close = std::min(text.find("*/", at + 2), text.size());
      for (size_t inner = at; inner < close; ++inner) line += text[inner] == '\n' ? 1 : 0;
      at = close + 1;
    } else if (character == '(' || character == '[' || character == '{') {
      ++brackets;
    } else if ((character == ')' || character == ']' || character == '}') && brackets > 0) {
      --brackets;
    }
    if (brackets + operators > deepest.depth) deepest = {brackets + operators, line};
  }
  return deepest;
}

}  // namespace

std::string DescribeDeepestNesting(std::string_view text, std::span<const vShaderConcatenation::Section> sections) {
  const Nesting deepest = FindDeepest(text);
  if (deepest.depth > kTellingDepth) {
    return ", where its brackets and operators nest " + std::to_string(deepest.depth) + " deep, at " +
           vShaderConcatenation::DescribeLine(sections, deepest.line);
  }
  return sections.empty() ? std::string() : ", in " + sections.back().name;
}

}  // namespace gfx
