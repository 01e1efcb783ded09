#pragma once

#include <string>
#include <string_view>
#include <vector>

/// GLSL without its comments: a line comment leaves its line end, and a block comment one space.
///
/// Two things could make the compiler see a comment end elsewhere, and so run code that was taken for a comment. They
/// are kept, for a black list to refuse: a backslash that ends a line inside a comment, and the opening of a block
/// comment that the text does not close.
std::string RemoveComments(std::string_view text);

/// Whether a black-listed `word` stands in `text`. A word of letters, digits and underscores stands there as a name, or
/// as whole words at the start or the end of one: "atomic" in atomicAdd, "Barrier" in memoryBarrierShared, "spirv_" in
/// spirv_instruction. It does not stand inside a longer word where lower-case letters meet on either side: "uniform"
/// in nonuniformEXT, "undef" in undefined. Any other word, such as "##", stands wherever its characters do.
bool HoldsWord(std::string_view text, std::string_view word);

/// Whether `name` stands in the text after white space and before an opening parenthesis.
bool NamesFunction(std::string_view text, std::string_view name);

/// The names that stand before an opening parenthesis, white space between them allowed: functions, defined or called.
std::vector<std::string_view> FindFunctionNames(std::string_view text);
