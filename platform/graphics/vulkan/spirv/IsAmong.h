#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace gfx {

/// Whether `value` stands in `table`: the checks of modules hold what they allow or know in short tables of this kind.
template <class T, size_t N>
constexpr bool IsAmong(const T (&table)[N], T value) {
  return std::ranges::find(table, value) != std::end(table);
}

}  // namespace gfx
