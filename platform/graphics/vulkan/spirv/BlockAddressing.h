#pragma once

#include <cstdint>
#include <span>

#include "graphics/vulkan/spirv/SpirvModule.h"

namespace gfx {

/// Shaders declare ordinary uniform blocks, but a descriptor for each block of each draw would cost more than the
/// draw. So the blocks are rewritten to be read through device addresses, and a draw only pushes where they lie.
/// A program's push constants are:
///
///     the shaders' own members | address of the constants buffer | one BlockWord for each block
///
/// Merged draws are the instances of one draw, or the draws of one indirect multi-draw. They share the words that a
/// fragment stage reads and those of blocks that change only from view to view; the other words then lie in a table
/// in the constants buffer, a row for each instance or draw, and the table's offset is pushed in place of the first of
/// them. A shared word is pushed, which spares each vertex a load from the table.
struct PushLayout {
  /// What a draw can set of the shaders' own members. The rest reads as zero.
  static constexpr uint32_t kDrawBytes = 16;

  uint32_t addressOffset = kDrawBytes;
  uint32_t blockCount = 0;
  /// The shared words come first, those that a fragment stage reads at the very start. Draws that change only the
  /// others, as one node after another does, then leave the fragment state alone, which some drivers would copy whole.
  uint32_t sharedBlockCount = 0;

  uint32_t WordOffset(uint32_t block) const { return addressOffset + sizeof(uint64_t) + block * sizeof(uint32_t); }
  uint32_t Size() const { return WordOffset(blockCount); }
  uint32_t SharedSize() const { return WordOffset(sharedBlockCount); }
  uint32_t WordsPerRow() const { return blockCount - sharedBlockCount; }
};

/// A block's offset in the constants buffer, a multiple of 256. The low byte holds the distance to the block's second
/// view in units of 256, and must be 0 for a shader that was not rewritten for multiview.
struct BlockWord {
  static constexpr uint32_t kViewStrideMask = 0xFF;
  static constexpr uint32_t kViewStrideUnit = 256;

  static constexpr uint32_t SelectView(uint32_t word, uint32_t view) {
    return (word & ~kViewStrideMask) + view * (word & kViewStrideMask) * kViewStrideUnit;
  }
};

struct AddressedBlock {
  SpirvId variable = 0;
  uint32_t word = 0;  ///< Its index among the program's block words.
};

struct BlockAddressing {
  PushLayout layout;
  std::span<const AddressedBlock> blocks;
  SpirvId pushBlock = 0;  ///< The stage's own push-constant variable, if it has one.
  /// Odd views read the second view of each block.
  bool multiview = false;
  bool isFragmentStage = false;
  /// For a vertex stage: each instance reads its own row of words, and sees itself as instance 0.
  bool mergesDraws = false;
  /// With mergesDraws: the row is the instance's number plus the draw's in a multi-draw, which needs the device's
  /// shader draw parameters.
  bool countsDraws = false;
};

void AddressBlocks(SpirvModule& module, const BlockAddressing& addressing);

}  // namespace gfx
