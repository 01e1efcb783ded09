/*
 * Packs enumerators into one integer, where tests and changes of single flags go through the mask
 * from _Bit. An enumerator's value is a bit position, not a mask, and must be below the width of
 * Bits.
 */
#pragma once

#include <cstdint>
#include <initializer_list>

namespace ZUN {

/// A set of enumerators: enumerator n is bit n.
template <class Enum, class Bits = uint32_t>
class _vFlags {
 public:
  constexpr _vFlags() = default;
  constexpr _vFlags(Enum flag) : m_bits(_Bit(flag)) {}
  constexpr _vFlags(std::initializer_list<Enum> flags) {
    for (Enum flag : flags) Set(flag);
  }
  // Takes a ready mask, where the constructors take enumerators: FromBits(5) holds enumerators 0
  // and 2.
  static constexpr _vFlags FromBits(Bits bits) {
    _vFlags flags;
    flags.m_bits = bits;
    return flags;
  }

  constexpr Bits GetBits() const { return m_bits; }
  constexpr bool Has(Enum flag) const { return (m_bits & _Bit(flag)) != 0; }
  constexpr bool IsEmpty() const { return m_bits == 0; }

  constexpr void Set(Enum flag, bool isSet = true) {
    m_bits = static_cast<Bits>(isSet ? m_bits | _Bit(flag) : m_bits & ~_Bit(flag));
  }
  constexpr void Reset(Enum flag) { Set(flag, false); }

  constexpr _vFlags operator|(_vFlags other) const { return FromBits(static_cast<Bits>(m_bits | other.m_bits)); }
  constexpr _vFlags operator&(_vFlags other) const { return FromBits(static_cast<Bits>(m_bits & other.m_bits)); }
  constexpr _vFlags& operator|=(_vFlags other) { return *this = *this | other; }
  constexpr bool operator==(const _vFlags&) const = default;

 private:
  // Shifts a Bits and not an int, so that a 64-bit set reaches positions above 31.
  static constexpr Bits _Bit(Enum flag) { return static_cast<Bits>(Bits{1} << static_cast<unsigned>(flag)); }

  Bits m_bits = 0;
};

}  // namespace ZUN
