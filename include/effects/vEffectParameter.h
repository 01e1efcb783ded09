#pragma once

#include <cstdint>

#include "kernel/vEnumRegistry.h"

/// The types of what an effect exposes to materials: constants and resources.
struct vEffectParameter {
  enum class Type : uint32_t {
    Int = 0,
    Bool = 1,
    Float = 2,
    Float2 = 3,
    Float3 = 4,
    Float4 = 5,
    Float4x4 = 6,
    Double4x4 = 7,
    Texture = 8,
    Sampler = 9,
    Buffer = 10,
    UnorderedBuffer = 11,
    Struct = 12,  ///< Has no name in the enum registry.
    Image = 13,
  };

  /// Whether a value is colour data, to which colour conversions apply.
  enum class SecondaryType : uint32_t { Color = 0, Value = 1 };

  /// How a numeric type lies in a std140 block, in bytes.
  struct Layout {
    uint32_t size = 0;  ///< Also what a material's parameter reads and writes copy.
    uint32_t alignment = 0;
    uint32_t arrayStride = 0;
  };

  static constexpr bool IsNumeric(Type type) { return type <= Type::Double4x4; }

  /// All zero for a type that is not numeric. A Bool is the low byte of a word whose other bytes must stay zero.
  static constexpr Layout GetLayout(Type type) {
    switch (type) {
      case Type::Int: return {4, 4, 16};
      case Type::Bool: return {1, 4, 16};
      case Type::Float: return {4, 4, 16};
      case Type::Float2: return {8, 8, 16};
      case Type::Float3: return {12, 16, 16};
      case Type::Float4: return {16, 16, 16};
      case Type::Float4x4: return {64, 16, 64};
      case Type::Double4x4: return {128, 32, 128};
      default: return {};
    }
  }

  static constexpr uint32_t GetSize(Type type) { return GetLayout(type).size; }
};

template <>
VRENDER_API void ZUN::RegisterEnum(ZUN::vEnumMap<vEffectParameter::Type>& names);
