#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// The rules for the names and texts that a client file hands to generated GLSL. The readers apply them whether or not
// a schema has checked the file first: each rule keeps a name from carrying code, a comment or a directive into the
// text that the engine writes around it.

namespace client_names {

inline constexpr size_t kMaxNameLength = 64;
inline constexpr size_t kMaxContentLength = 256;
/// How many tokens a macro may stand for once the macros that it names are expanded in turn.
inline constexpr size_t kMaxMacroExpansion = 1024;

/// How a name reaches GLSL.
enum class Use {
  Declaration,  ///< A resource, member, stream or type: an identifier, which may end in array sizes.
  Define,       ///< A `#define`, a condition or a source: an identifier and nothing more.
  Shape,        ///< A member's type, or a constant buffer's names: only the form of a declared name is checked.
};

/// The rule that the name breaks, or null when it may be used so.
const char* FindNameFault(std::string_view name, Use use);

/// The rule that a macro's content breaks, or null. These hold whatever characters the configuration allows.
const char* FindContentFault(std::string_view content);

/// The rule that a technique's, pass's or state group's name breaks, or null. These names reach only the log and the
/// cache file, so they may hold any printable character.
const char* FindLabelFault(std::string_view label);

/// The text as a message may show it, on one line: control characters escaped, cut after `kMaxNameLength`.
std::string Quote(std::string_view text);

/// The message with each "%s", "%c" and "%d" replaced by the next of the values, which are used as they are.
std::string FillIn(std::string_view format, std::initializer_list<std::string_view> values);

}  // namespace client_names
