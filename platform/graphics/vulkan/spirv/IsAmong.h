#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace gfx {

/// Whether `value` stands in `table`: the checks of modules hold what they allow or know in short tables of this kind.
template <class T, size_t N>
constexpr bool IsAmong(const T (&table)[N], T value) {
  return std::ranges::find(table, value) != std::end(table);
}

/// A table that IsAmong asks of, with its values below 64 as bits: the checks ask some tables of most instructions,
/// and their values are mostly small. `Holds` says what IsAmong says of every value.
template <class T, size_t N>
class AmongTable {
 public:
  constexpr explicit AmongTable(const T (&table)[N]) : m_table(table) {
    for (const T value : table) {
      if (static_cast<uint64_t>(value) < kBits) m_low |= uint64_t{1} << static_cast<uint64_t>(value);
    }
  }

  constexpr bool Holds(T value) const {
    const auto number = static_cast<uint64_t>(value);
    return number < kBits ? ((m_low >> number) & 1) != 0 : IsAmong(m_table, value);
  }

  /// The values below this are told by bits.
  static constexpr uint64_t kBits = 64;

 private:
  const T (&m_table)[N];
  uint64_t m_low = 0;
};

}  // namespace gfx
