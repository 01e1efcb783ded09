#pragma once

#include <array>
#include <cstdint>

/// How a vertex attribute is stored. Shaders read an "N" format as fractions, and the other integer formats as the
/// integers they are.
namespace vAttribFormat {

// clang-format off
enum class Type : uint32_t {
  Float1, Float2, Float3, Float4,
  Half1, Half2, Half4,
  Double1, Double2, Double3, Double4,
  Byte4, Byte4N, UByte4, UByte4N,
  Short2, Short4, Short2N, Short4N, UShort2, UShort4, UShort2N, UShort4N,
  Int1, Int2, Int3, Int4,
  UInt1, UInt2, UInt3, UInt4,
};
using enum Type;

inline constexpr uint32_t kCount = static_cast<uint32_t>(UInt4) + 1;
/// A normal that shaders unpack from one 32-bit word.
inline constexpr Type kPackedNormal = UInt1;

/// The size of one attribute in bytes; 0 for an unknown format.
constexpr uint32_t GetSize(Type format) {
  constexpr std::array<uint8_t, kCount> kSizes = {
      4, 8, 12, 16,
      2, 4, 8,
      8, 16, 24, 32,
      4, 4, 4, 4,
      4, 8, 4, 8, 4, 8, 4, 8,
      4, 8, 12, 16,
      4, 8, 12, 16,
  };
  const auto index = static_cast<uint32_t>(format);
  return index < kCount ? kSizes[index] : 0;
}
// clang-format on

}  // namespace vAttribFormat
