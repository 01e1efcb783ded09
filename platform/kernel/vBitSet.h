#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "kernel/vArray.h"

namespace ZUN {

/// A set of small numbers: bit i lies in word i / 32 at position i % 32. It grows when a bit is set, and reads 0 past
/// its end. Several threads may read it at once.
class vBitSet {
 public:
  static constexpr uint32_t kWordBits = 32;

  bool Test(uint32_t bit) const { return bit / kWordBits < m_words.Count() && (m_words[bit / kWordBits] & _Mask(bit)); }
  /// False when storage cannot be had.
  bool Set(uint32_t bit) {
    if (!_Grow(bit / kWordBits + 1)) return false;
    m_words[bit / kWordBits] |= _Mask(bit);
    return true;
  }
  void Reset(uint32_t bit) {
    if (Test(bit)) m_words[bit / kWordBits] &= ~_Mask(bit);
  }
  /// Resets every bit, and keeps the words.
  void ResetAll() { std::ranges::fill(m_words, 0); }
  /// Sets the bits that are set in `other`. False when storage cannot be had.
  bool Merge(const vBitSet& other) {
    if (!_Grow(other.m_words.Count())) return false;
    for (uint32_t i = 0; i < other.m_words.Count(); ++i) m_words[i] |= other.m_words[i];
    return true;
  }

  /// The highest set bit plus one; 0 for an empty set.
  uint32_t GetEnd() const {
    uint32_t count = m_words.Count();
    while (count != 0 && m_words[count - 1] == 0) --count;
    return count == 0 ? 0 : (count - 1) * kWordBits + std::bit_width(m_words[count - 1]);
  }
  bool IsEmpty() const { return GetEnd() == 0; }
  const vArray<uint32_t>& GetWords() const { return m_words; }

 private:
  static constexpr uint32_t _Mask(uint32_t bit) { return 1u << bit % kWordBits; }
  bool _Grow(uint32_t count) {
    return count <= m_words.Count() || (m_words.EnsureCapacity(count) && m_words.Resize(count));
  }

  vArray<uint32_t> m_words;
};

}  // namespace ZUN
