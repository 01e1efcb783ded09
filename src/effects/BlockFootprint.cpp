/*
 * Measures the members and structures of a constant buffer. OfStructures goes through the
 * structures in order and passes on those already measured, so a member can only refer to an
 * earlier structure. A structure's footprint in turn is built from those of its members.
 */
#include "effects/BlockFootprint.h"

#include <algorithm>

#include "kernel/vAlign.h"

using ZUN::AlignUp;

BlockFootprint BlockFootprint::Of(const vConstantBufferDesc::Parameter& member,
                                  std::span<const BlockFootprint> structures) {
  const uint64_t count = std::max(member.arraySize, 1u);
  if (vEffectParameter::IsNumeric(member.type)) {
    const vEffectParameter::Layout layout = vEffectParameter::GetLayout(member.type);
    if (count == 1) return {AlignUp<uint64_t>(layout.size, kScalarSize), layout.alignment};
    return {count * layout.arrayStride, std::max<uint64_t>(layout.alignment, kVectorSize)};
  }
  const auto index = static_cast<size_t>(member.userType);
  // A negative index becomes a huge one in the cast and fails the range check, which gives size 0.
  if (member.type != vEffectParameter::Type::Struct || index >= structures.size()) return {};
  return {count * structures[index].size, structures[index].alignment};
}

BlockFootprint BlockFootprint::Of(const vConstantBufferDesc::UserType& structure,
                                  std::span<const BlockFootprint> before) {
  BlockFootprint whole;
  for (const vConstantBufferDesc::Parameter& member : structure.members) {
    const BlockFootprint footprint = Of(member, before);
    // Size 4, then a member of size 12 aligned to 16: 4 rounds up to 16, the sum is 28, and the
    // whole ends at 32.
    whole.size = AlignUp(whole.size, footprint.alignment) + footprint.size;
    whole.alignment = std::max(whole.alignment, footprint.alignment);
  }
  whole.size = AlignUp(whole.size, whole.alignment);
  return whole;
}

std::vector<BlockFootprint> BlockFootprint::OfStructures(const vConstantBufferDesc& buffer) {
  std::vector<BlockFootprint> structures;
  for (const vConstantBufferDesc::UserType& structure : buffer.userTypes)
    structures.push_back(Of(structure, structures));
  return structures;
}
