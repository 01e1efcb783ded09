#pragma once

#include <cctype>
#include <string>
#include <string_view>

#include "kernel/vString.h"

namespace ZUN {

/// Whether `a` becomes `b` by one slip of the keyboard inside the name: a letter changed, added, dropped, or two
/// neighbours swapped, with the first and the last letter kept. A letter more at either end ("xName", "Names") makes
/// a name of its own more often than a slip. Equal names are not near.
inline bool IsOneSlipApart(std::string_view a, std::string_view b) {
  if (a == b || a.empty() || b.empty() || a.front() != b.front() || a.back() != b.back()) return false;
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  size_t start = 0;
  while (start < a.size() && a[start] == b[start]) ++start;
  if (a.size() < b.size()) return a.substr(start) == b.substr(start + 1);
  const size_t rest = start + 1;
  if (a.substr(rest) == b.substr(rest)) return true;  // one letter changed
  return rest < a.size() && a[start] == b[rest] && a[rest] == b[start] && a.substr(rest + 1) == b.substr(rest + 1);
}

/// Whether `name` is `known` with a prefix or a suffix left out, as "TwoSided" is of "BaseTwoSided", in any letter
/// case.
inline bool IsPartOf(std::string_view name, std::string_view known) {
  if (name.size() < 3 || name.size() >= known.size()) return false;
  return EqualsIgnoringCase(known.substr(0, name.size()), name) ||
         EqualsIgnoringCase(known.substr(known.size() - name.size()), name);
}

/// " (names are case-sensitive: "NAME")" where one of `known` differs from `name` only in letter case, " (one that is
/// near: "NAME")" where one differs by a slip or a prefix or suffix left out, and "" where none is near.
template <class Names>
std::string DescribeNearName(std::string_view name, const Names& known) {
  for (const std::string_view each : known) {
    if (EqualsIgnoringCase(each, name) && each != name)
      return " (names are case-sensitive: \"" + std::string(each) + "\")";
  }
  const auto lowered = [](std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
  };
  const std::string lowerName = lowered(name);
  for (const std::string_view each : known) {
    if (IsOneSlipApart(lowered(each), lowerName) || IsPartOf(name, each))
      return " (one that is near: \"" + std::string(each) + "\")";
  }
  return {};
}

/// " (the names of a list are parted by blanks alone: "NAME" is one)" where `name` is a known one with a comma or a
/// semicolon after it, as "Lighting," is in "Lighting, Surface"; "" otherwise.
template <class IsKnown>
std::string DescribeListPunctuation(std::string_view name, IsKnown isKnown) {
  if (name.size() < 2 || (name.back() != ',' && name.back() != ';')) return {};
  const std::string bare(name.substr(0, name.size() - 1));
  if (!isKnown(bare)) return {};
  return " (the names of a list are parted by blanks alone: \"" + bare + "\" is one)";
}

}  // namespace ZUN
