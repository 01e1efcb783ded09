/*
 * Creates constant blocks and fills them with defaults and then with the output of semantic
 * writers. `Write` maps one or two views, and `WriteView` runs the writer lists in the order
 * given, so a later list wins where two write the same bytes. Blocks that node writers fill by
 * themselves take a shorter way without defaults. The writers share one `vSemanticContext`, whose
 * destination fields are set ahead of each evaluator and whose camera and stereo flag are swapped
 * during a per-eye write and put back after it.
 */
#include "effects/vSemanticHelper.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <utility>

#include "effects/vSemanticContext.h"
#include "graphics/vGraphicsCore.h"
#include "scene/vCamera.h"

namespace {

using WriterLists = std::initializer_list<vSemanticHelper::Writers>;

// One block to fill, in one or two views. The auto-value calls give the first four members and
// leave `defaults` null, which is what switches the copying of defaults off.
struct Target {
  handletd<vConstantsBlock> block;
  uint32_t tableIndex = 0;
  uint32_t size = 0;
  bool perEye = false;
  const unsigned char* defaults = nullptr;
  uint64_t readParts = vSemanticWriter::kAllParts;
  uint64_t writtenParts = 0;  ///< As `vDynamicCBDesc::writtenParts`.
};

std::byte* Map(const vSemanticContext& context, const Target& target, uint32_t view) {
  return static_cast<std::byte*>(
      vGraphicsCore::MapConstantsBlock(context.resourceBatch, target.block, target.tableIndex, view));
}

/// The defaults of the parts that the program reads and no writer is sure to fill: most programs read a fraction of a
/// node's block, and the rest of each new block is memory that the frame need not bring in.
void CopyDefaults(const Target& target, uint64_t writtenParts, std::byte* view) {
  constexpr uint32_t kPartSize = vSemanticWriter::kPartSize;
  constexpr uint32_t kPartCount = std::numeric_limits<uint64_t>::digits;
  if (target.size > kPartSize * kPartCount) writtenParts = 0;  // only a whole copy reaches the parts past the 64th
  const uint64_t copied = target.readParts & ~writtenParts;
  // With all 64 bits set the copy runs to `target.size`, so it includes bytes that no bit stands
  // for.
  if (copied == vSemanticWriter::kAllParts) return (void)std::memcpy(view, target.defaults, target.size);
  // Each round copies one run of set bits. For 0b1110110 the first round finds first = 1 and count
  // = 2 and copies parts 1 and 2 together; the mask then keeps bits 3 and up, and the next round
  // finds first = 4 and count = 3.
  for (uint64_t parts = copied; parts != 0;) {
    const auto first = static_cast<uint32_t>(std::countr_zero(parts));
    const auto count = static_cast<uint32_t>(std::countr_one(parts >> first));
    const uint32_t begin = first * kPartSize;
    // Bits can lie past the end of the block. Leaving here also keeps the unsigned subtraction
    // below from wrapping round.
    if (begin >= target.size) return;
    std::memcpy(view + begin, target.defaults + begin, std::min(target.size, (first + count) * kPartSize) - begin);
    // A run that ends at the 64th part is the last one, and shifting a 64-bit value by 64 would be
    // undefined.
    if (first + count == kPartCount) return;
    parts &= ~uint64_t{0} << (first + count);
  }
}

void RunWriters(vSemanticContext& context, vSemanticHelper::Writers writers, std::byte* view) {
  for (const vSemanticWriter& writer : writers) {
    // An evaluator receives just the context and a pointer, so its limits travel in the context:
    // `WriteChannels` stops at `destinationSize`, and `WriteFullNode` skips matrices that
    // `destinationReads` does not ask for.
    context.destinationSize = writer.size;
    context.destinationReads = writer.readParts;
    writer.evaluator(context, view + writer.offset);
  }
}

// `writtenParts` counts only while there is a camera. Without one, evaluators that need it write
// nothing, so the defaults of all the parts read are copied.
void WriteView(vSemanticContext& context, const Target& target, WriterLists lists, std::byte* view) {
  // Blocks are recycled, and an evaluator that lacks an input writes nothing.
  if (target.defaults) CopyDefaults(target, context.camera ? target.writtenParts : 0, view);
  for (const vSemanticHelper::Writers writers : lists) RunWriters(context, writers, view);
  // Back to all parts, so that an evaluator run later with this context is not held to the last
  // writer's mask.
  context.destinationReads = vSemanticWriter::kAllParts;
}

/// A block of one view whose node writers fill every part that the program reads, as most node blocks are: written
/// by them alone, straight into the block.
bool IsFilledByNodeWriters(const vSemanticContext& context, const vDynamicCBDesc& buffer) {
  // The masks describe 64 parts, so they cannot vouch for a longer block. With `writtenParts`
  // 0b0111, a `readParts` of 0b0110 passes, while 0b1010 leaves bit 3 uncovered and sends the
  // block the longer way.
  constexpr uint32_t kCountedSize = vSemanticWriter::kPartSize * std::numeric_limits<uint64_t>::digits;
  return context.camera && !context.multiView && buffer.otherWriters.IsEmpty() && buffer.viewWriters.IsEmpty() &&
         buffer.size <= kCountedSize && (buffer.readParts & ~buffer.writtenParts) == 0;
}

/// Into a block for which IsFilledByNodeWriters holds; nothing into null.
void WriteByNodeWriters(vSemanticContext& context, const vDynamicCBDesc& buffer, void* view) {
  if (view) RunWriters(context, buffer.nodeWriters, static_cast<std::byte*>(view));
  context.destinationReads = vSemanticWriter::kAllParts;
}

/// The cameras that replace the current one for the two eyes.
std::array<const vCamera*, vConstantsBlock::kViewCount> GetEyeCameras(const vSemanticContext& context) {
  // Both indices must lie in the list, or the left and right cameras of the context are taken as a
  // pair. Those may be null, in which case `WriteView` falls back on the defaults for that eye.
  if (context.camera && context.cameras) {
    const vArray<vCamera*>& cameras = *context.cameras;
    uint32_t first = 0;
    uint32_t second = 0;
    context.camera->GetReplaceCameraIndex(first, second);
    if (first < cameras.Count() && second < cameras.Count()) return {cameras[first], cameras[second]};
  }
  return {context.leftCamera, context.rightCamera};
}

void Write(vSemanticContext& context, const Target& target, WriterLists lists) {
  std::byte* first = Map(context, target, 0);
  if (!first) return;
  std::byte* second = context.multiView ? Map(context, target, 1) : nullptr;
  // One content serves both views here, so it is computed once and copied. If the second view
  // could not be mapped, the first is still filled.
  if (!second || !target.perEye || context.passThroughContext) {
    WriteView(context, target, lists, first);
    if (second) std::memcpy(second, first, target.size);
    return;
  }

  const auto [firstEye, secondEye] = GetEyeCameras(context);
  // The camera is exchanged in the shared context because evaluators find it there by type; the
  // old one must be back before the caller goes on.
  const vCamera* camera = std::exchange(context.camera, firstEye);
  context.multiView = false;
  WriteView(context, target, lists, first);
  context.camera = secondEye;
  WriteView(context, target, lists, second);
  // Plain `true` restores the flag, since `second` is mapped only when it was set.
  context.multiView = true;
  context.camera = camera;
}

}  // namespace

bool vSemanticHelper::IsPerEye(const vSemanticContext& context) {
  return context.multiView && context.cameras && context.cameras->Contains(context.camera);
}

// Returns whether the caller still has to write the block. That is false when creation failed or
// when an updater covers the whole block, and true when there is no updater or it covers just a
// part.
bool vSemanticHelper::CreateBlock(const vSemanticContext& context, const vDynamicCBDesc& buffer, uint32_t tableIndex,
                                  handletd<vConstantsBlock>& block) {
  vGraphicsCore::CreateConstantsBlock(context.resourceBatch, {.size = buffer.size, .perView = context.multiView},
                                      tableIndex, &block);
  if (!block) return false;
  if (!buffer.updaterFactory) return true;

  std::unique_ptr<vConstantBufferUpdater> updater(buffer.updaterFactory(context, buffer));
  if (!updater) return true;
  // Asked before the move below, which leaves `updater` empty.
  const bool isCovered = updater->CoversWholeBlock();
  vGraphicsCore::RegisterConstantsBlockUpdate(context.resourceBatch, block, tableIndex, std::move(updater));
  return !isCovered;
}

// Creates and writes a block in one step. On false, `block` is untouched and the caller can go
// through `CreateBlock` and `WriteBlock`. True says that this way was taken, even if there was no
// mapped memory to write to.
bool vSemanticHelper::CreateNodeBlock(vSemanticContext& context, const vDynamicCBDesc& buffer, uint32_t tableIndex,
                                      handletd<vConstantsBlock>& block) {
  // A block with an updater needs the registration that `CreateBlock` does. The second test also
  // rules out two-view contexts, which is why the block below is created without `perView`.
  if (buffer.updaterFactory || !IsFilledByNodeWriters(context, buffer)) return false;
  WriteByNodeWriters(context, buffer,
                     vGraphicsCore::CreateMappedConstantsBlock(context.resourceBatch, {.size = buffer.size},
                                                               tableIndex, &block));
  return true;
}

void vSemanticHelper::WriteBlock(vSemanticContext& context, const vDynamicCBDesc& buffer, uint32_t tableIndex,
                                 handletd<vConstantsBlock> block, bool perEye) {
  if (IsFilledByNodeWriters(context, buffer))
    return WriteByNodeWriters(context, buffer,
                              vGraphicsCore::MapConstantsBlock(context.resourceBatch, block, tableIndex, 0));
  Write(context, {block, tableIndex, buffer.size, perEye, buffer.data, buffer.readParts, buffer.writtenParts},
        {buffer.otherWriters, buffer.viewWriters, buffer.nodeWriters});
}

// No defaults are laid down, so bytes that no writer fills keep what the block held before.
void vSemanticHelper::ExecuteAutoValues(vSemanticContext& context, const AutoValues& values) {
  Write(context, {values.block, values.tableIndex, values.size, values.perEye},
        {values.materialWriters, values.passWriters});
}

void vSemanticHelper::ExecuteAutoValuesBatched(vSemanticContext& context, const AutoValuesBatched& values) {
  Write(context, {values.block, values.tableIndex, values.size, values.perEye}, {values.writers});
}
