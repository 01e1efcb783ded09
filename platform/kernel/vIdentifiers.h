#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace ZUN {

/// A letter, a digit or an underscore: what the identifiers of GLSL and C are made of.
constexpr bool IsIdentifierCharacter(char character) {
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
         (character >= '0' && character <= '9') || character == '_';
}

/// Calls `found` with each identifier of C-like text outside its comments, and the position where it stands, until
/// it returns true. Numbers are no identifiers.
template <class Found>
void ForEachIdentifier(std::string_view text, Found found) {
  for (size_t at = 0; at < text.size();) {
    if (text.substr(at, 2) == "//") {
      at = std::min(text.find('\n', at), text.size());
      continue;
    }
    if (text.substr(at, 2) == "/*") {
      const size_t close = text.find("*/", at + 2);
      at = close == std::string_view::npos ? text.size() : close + 2;
      continue;
    }
    if (!IsIdentifierCharacter(text[at])) {
      ++at;
      continue;
    }
    const size_t end = static_cast<size_t>(
        std::find_if_not(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), IsIdentifierCharacter) -
        text.begin());
    const bool isNumber = text[at] >= '0' && text[at] <= '9';
    if (!isNumber && found(text.substr(at, end - at), at)) return;
    at = end;
  }
}

}  // namespace ZUN
