#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "graphics/vulkan/spirv/SpirvModule.h"

namespace gfx {

/// Shaders declare ordinary uniform blocks, but a descriptor for each block of each draw would cost more than the
/// draw. So the blocks are rewritten to be read through device addresses, and a draw only pushes where they lie.
/// A program's push constants are:
///
///     the shaders' own members | address of the constants buffer | one BlockWord for each block
///
/// Merged draws are the instances of one draw, or the draws of one indirect multi-draw. They share the first words, as
/// DrawMerging says; the other words then lie in a table in the constants buffer, a row for each instance or draw, and
/// the table's offset is pushed in place of the first of them. A shared word is pushed, which spares each vertex a load
/// from the table.
struct PushLayout;

/// How the draws of a pipeline find their blocks.
enum class DrawMerging : uint8_t {
  None,  ///< Each draw pushes its words.
  /// Merged draws share the words that the fragment stage reads, as the draws of one material do.
  SharesFragmentWords,
  /// Merged draws share only the words of blocks that change with the view alone, as draws of different materials
  /// do. The vertex stage passes the offset of its row to the fragment stage, as a flat value, which costs the
  /// rasteriser an attribute.
  SharesViewWords,
};

struct PushLayout {
  /// What a draw can set of the shaders' own members. The rest reads as zero.
  static constexpr uint32_t kDrawBytes = 16;

  uint32_t addressOffset = kDrawBytes;
  uint32_t blockCount = 0;
  /// The words that a fragment stage may read come first, those of blocks that change only with the view at the very
  /// start. Draws that change only the others, as one node after another does, then leave the fragment state alone,
  /// which some drivers would copy whole.
  uint32_t sharedBlockCount = 0;
  /// Of those, the words that merged draws share.
  uint32_t viewBlockCount = 0;

  uint32_t WordOffset(uint32_t block) const { return addressOffset + sizeof(uint64_t) + block * sizeof(uint32_t); }
  uint32_t Size() const { return WordOffset(blockCount); }
  uint32_t SharedSize() const { return WordOffset(sharedBlockCount); }
  /// With DrawMerging::None, the words of a draw's own.
  uint32_t FirstRowWord(DrawMerging merging) const {
    return merging == DrawMerging::SharesViewWords ? viewBlockCount : sharedBlockCount;
  }
  uint32_t WordsPerRow(DrawMerging merging) const { return blockCount - FirstRowWord(merging); }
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
  /// Each instance reads its own row of words. A vertex stage finds its row, and sees itself as instance 0; a fragment
  /// stage reads the row's offset at rowLocation.
  DrawMerging merging = DrawMerging::None;
  /// When merging: the row is the instance's number plus the draw's in a multi-draw, which needs the device's shader
  /// draw parameters.
  bool countsDraws = false;
  /// When merging: where the vertex stage passes its row's offset to a fragment stage that reads blocks of the row.
  std::optional<uint32_t> rowLocation;
};

void AddressBlocks(SpirvModule& module, const BlockAddressing& addressing);

}  // namespace gfx
