#pragma once

#include <cctype>
#include <string_view>

/// Calls `visit` with each identifier of the text (a name of letters, digits and underscores that does not start with
/// a digit) and the position just after it.
template <class Visit>
void ForEachIdentifier(std::string_view text, Visit visit) {
  const auto isNamePart = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (size_t at = 0; at < text.size();) {
    if (!isNamePart(text[at])) {
      ++at;
      continue;
    }
    const size_t start = at;
    while (at < text.size() && isNamePart(text[at])) ++at;
    if (!std::isdigit(static_cast<unsigned char>(text[start]))) visit(text.substr(start, at - start), at);
  }
}
