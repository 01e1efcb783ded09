#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gfx {

/// The limits on what a stage's macros may make of its text. glslang's preprocessor expands without a limit of its
/// own: forty lines of `#define` that each double the one before stand for a trillion tokens.
struct MacroLimits {
  uint64_t tokens;  ///< of the text with every macro expanded, added up
  uint32_t depth;   ///< of macros that name macros, and of macro calls inside the arguments of others
  uint64_t steps;   ///< that weighing the macros may take, which tangled ones could make grow faster than the text
};

/// Where a text passes a limit on its macros.
struct MacroExcess {
  enum class Limit { Tokens, Depth, Steps };
  Limit limit;
  uint32_t line;  ///< of the text, counted from 1
};

/// Weighs the text as glslang's preprocessor will expand it, from above and in one pass, without expanding anything:
/// each macro stands for at most as many tokens as its longest definition anywhere in the text expands to (whatever
/// `#if` and `#undef` keep), each argument counted as often as its parameter stands in the body, and a pasted token
/// for the largest macro. `predefined` holds `#define` lines that come first, whose own tokens do not count.
std::optional<MacroExcess> FindExpansionPast(std::string_view predefined, std::string_view text,
                                             const MacroLimits& limits);

}  // namespace gfx
