/*
 * Searches GLSL for words and function names by scanning its characters, without parsing it.
 * RemoveComments has to run first where comments should not count, since the searches would take a
 * word inside one for code.
 */
#include "effects/client/ShaderText.h"

#include <algorithm>
#include <cctype>

#include "effects/Identifiers.h"

namespace {

constexpr size_t kNotFound = std::string_view::npos;
constexpr std::string_view kSeparators = " \t\r\n";

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool ContinuesALine(std::string_view comment) {
  return comment.find("\\\n") != kNotFound || comment.find("\\\r") != kNotFound;
}

}  // namespace

std::string RemoveComments(std::string_view text) {
  std::string code;
  while (!text.empty()) {
    if (text.starts_with("//")) {
      // Without a line end, find_first_of gives npos and the comment runs to the end of the text.
      const std::string_view comment = text.substr(0, text.find_first_of("\r\n"));
      if (comment.ends_with('\\')) code += '\\';
      text.remove_prefix(comment.size());
    } else if (text.starts_with("/*")) {
      const size_t end = text.find("*/", 2);
      if (end == kNotFound) return code + "/*";
      code += ContinuesALine(text.substr(0, end)) ? " \\ " : " ";
      text.remove_prefix(end + 2);
    } else {
      code += text.front();
      text.remove_prefix(1);
    }
  }
  return code;
}

bool HoldsWord(std::string_view text, std::string_view word) {
  // An empty word would be found everywhere, and front() and back() below need a character.
  if (word.empty()) return false;
  if (!std::ranges::all_of(word, IsWordCharacter)) return text.find(word) != kNotFound;
  for (size_t at = text.find(word); at != kNotFound; at = text.find(word, at + 1)) {
    const size_t end = at + word.size();
    const bool joinsBefore = at > 0 && IsLower(text[at - 1]) && IsLower(word.front());
    const bool joinsAfter = end < text.size() && IsLower(text[end]) && IsLower(word.back());
    if (!joinsBefore && !joinsAfter) return true;
  }
  return false;
}

bool NamesFunction(std::string_view text, std::string_view name) {
  if (name.empty()) return false;
  // White space has to stand before the name, so a match at 0 cannot count; starting at 1 also
  // keeps text[at - 1] within the text.
  for (size_t at = text.find(name, 1); at != kNotFound; at = text.find(name, at + 1)) {
    if (kSeparators.find(text[at - 1]) == kNotFound) continue;
    const size_t next = text.find_first_not_of(kSeparators, at + name.size());
    if (next != kNotFound && text[next] == '(') return true;
  }
  return false;
}

std::vector<std::string_view> FindFunctionNames(std::string_view text) {
  std::vector<std::string_view> names;
  ForEachIdentifier(text, [&](std::string_view name, size_t end) {
    const size_t next = text.find_first_not_of(kSeparators, end);
    if (next != kNotFound && text[next] == '(') names.push_back(name);
  });
  return names;
}
