#pragma once

#include <cstdint>
#include <span>

#include "effects/vDynamicCBDesc.h"
#include "graphics/vConstantsBlock.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"

struct vSemanticContext;

/// Makes and fills the constants blocks whose values come from semantics, in the context's resource batch.
/// Frame thread only.
///
/// While the context is in multi-view, a block has two views. With `perEye`, and without a pass-through context, each
/// view is written for its own eye's camera; otherwise the second is a copy of the first.
class VRENDER_API vSemanticHelper {
 public:
  using Writers = std::span<const vSemanticWriter>;

  /// A block and one list of writers to run into it.
  struct AutoValuesBatched {
    Writers writers;
    handletd<vConstantsBlock> block;
    uint32_t tableIndex = 0;
    uint32_t size = 0;
    bool perEye = false;
  };

  /// A block and two lists of writers to run into it, in this order.
  struct AutoValues {
    Writers materialWriters;
    Writers passWriters;
    handletd<vConstantsBlock> block;
    uint32_t tableIndex = 0;
    uint32_t size = 0;
    bool perEye = false;
  };

  vSemanticHelper() = delete;

  /// Whether the context is in multi-view and its current camera is one of the request's own.
  static bool IsPerEye(const vSemanticContext& context);

  /// Creates a block for this frame and registers the buffer's updater, if it has one.
  /// True when the block is still to be written: it exists, and no updater covers it.
  static bool CreateBlock(const vSemanticContext& context, const vDynamicCBDesc& buffer, uint32_t tableIndex,
                          handletd<vConstantsBlock>& block);
  /// CreateBlock and WriteBlock in one, for a block of the buffer that its node writers fill alone, which most blocks
  /// made for each draw are. False, with nothing made, for any other.
  static bool CreateNodeBlock(vSemanticContext& context, const vDynamicCBDesc& buffer, uint32_t tableIndex,
                              handletd<vConstantsBlock>& block);
  /// Fills a block with the buffer's defaults and runs all of its writers into it.
  static void WriteBlock(vSemanticContext& context, const vDynamicCBDesc& buffer, uint32_t tableIndex,
                         handletd<vConstantsBlock> block, bool perEye);

  /// These leave the bytes that no writer covers as they are.
  static void ExecuteAutoValues(vSemanticContext& context, const AutoValues& values);
  static void ExecuteAutoValuesBatched(vSemanticContext& context, const AutoValuesBatched& values);
};
