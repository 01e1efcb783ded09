#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "effects/vConstantBufferDesc.h"

/// The room that the GLSL compiler gives a member of a constant block under the std140 rules.
struct BlockFootprint {
  static constexpr uint64_t kScalarSize = 4;
  static constexpr uint64_t kVectorSize = 16;

  uint64_t size = 0;
  uint64_t alignment = kVectorSize;

  /// `structures` are the footprints of the buffer's structures, by index.
  static BlockFootprint Of(const vConstantBufferDesc::Parameter& member, std::span<const BlockFootprint> structures);
  /// Of one structure, given those before it: its members in order, rounded up to its alignment.
  static BlockFootprint Of(const vConstantBufferDesc::UserType& structure, std::span<const BlockFootprint> before);
  /// Of each of the buffer's structures, by index.
  static std::vector<BlockFootprint> OfStructures(const vConstantBufferDesc& buffer);
};
