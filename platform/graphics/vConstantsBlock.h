#pragma once

#include <array>
#include <cstdint>

#include "kernel/vExport.h"
#include "kernel/vHandle.h"

struct vShaderPipeline;

/// The data of one GLSL uniform block. All blocks lie in the buffer of vGraphicsCore::GetCBHandle, and a handle says
/// where: bit 31 marks a persistent block, bits 21 to 30 hold the size in units of 16 bytes, and bits 0 to 20 the
/// offset in units of 256 bytes.
struct vConstantsBlock {
  using Handle = handletd<vConstantsBlock>;

  static constexpr uint32_t kAlignment = 256;
  static constexpr uint32_t kSizeUnit = 16;
  static constexpr uint32_t kSizeShift = 21;
  static constexpr uint32_t kSizeMask = 0x3FF;
  static constexpr uint32_t kOffsetMask = (1u << kSizeShift) - 1;
  static constexpr uint32_t kPersistentBit = 1u << 31;
  static constexpr uint32_t kMaxSize = kSizeMask * kSizeUnit;
  static constexpr uint32_t kViewCount = 2;

  struct Desc {
    uint32_t size = 0;
    /// A persistent block lives until it is released. Any other is recycled after the frame's commit.
    bool persistent = false;
    /// Holds one copy for each eye.
    bool perView = false;
  };

  /// The memory of a persistent block, for vGraphicsCore::ReleasePersistentConstantsBlocks.
  struct PersistentBlock {
    uint32_t offset = 0;
    uint32_t size = 0;  ///< A multiple of kAlignment.
  };

  static constexpr bool IsPersistent(Handle block) { return (block.value & kPersistentBit) != 0; }
  static constexpr uint32_t GetOffset(Handle block) { return (block.value & kOffsetMask) * kAlignment; }
  static constexpr uint32_t GetSize(Handle block) { return (block.value >> kSizeShift & kSizeMask) * kSizeUnit; }
  static constexpr uint32_t GetAlignedSize(Handle block) {
    return (GetSize(block) + kAlignment - 1) & ~(kAlignment - 1);
  }
  static constexpr PersistentBlock ToPersistentBlock(Handle block) { return {GetOffset(block), GetAlignedSize(block)}; }
};

/// The blocks of one draw, by bind slot. A set lasts until the frame's commit; a slot without a block reads as zero.
struct vConstantsBlockSet {
  static constexpr uint32_t kSlotCount = 16;

  struct Desc {
    std::array<vConstantsBlock::Handle, kSlotCount> blocks{};
    /// The program that the set is meant for, if known.
    handletd<vShaderPipeline> pipeline;
    /// Bit i is set when blocks[i] is in use.
    uint32_t mask = 0;
  };
};

/// Writes a constants block as late as possible, for data such as head poses that goes stale while a frame is being
/// recorded. See vGraphicsCore::RegisterConstantsBlockUpdate.
class VRENDER_API vConstantBufferUpdater {
 public:
  virtual ~vConstantBufferUpdater() = default;

  /// Called on the frame thread during the commit, once for each view of the block. `size` is the block's, in bytes.
  virtual void Update(void* destination, uint32_t size, uint32_t view) = 0;

  /// True when Update writes every byte that shaders read, so that nobody else has to.
  virtual bool CoversWholeBlock() const { return false; }
};
