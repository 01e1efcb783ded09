#pragma once

#include <string_view>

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
