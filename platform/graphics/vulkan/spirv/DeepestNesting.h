#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "graphics/vShaderConcatenation.h"

namespace gfx {

/// What the compiler's stack limit said of a stage, as the phrase of FrontEndResult's message starts.
inline constexpr std::string_view kPassesStackLimit = "passes the compiler's stack limit";

/// Where a stage that passed the compiler's stack limit most likely did: the compiler recurses once for each bracket
/// that it is inside and for each operator before an operand, in code and in `#if` alike, and a fault on its stack
/// cannot tell where it was. ", where its brackets and operators nest N deep, at FILE:LINE" where they nest deeper
/// than any real source does, else ", in FILE" with the last section, which is the client's own. Linear in the text.
std::string DescribeDeepestNesting(std::string_view text, std::span<const vShaderConcatenation::Section> sections);

}  // namespace gfx
