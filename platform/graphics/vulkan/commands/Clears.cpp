/*
 * Clears colour, depth and stencil as attachments of a render pass, which lets a clear keep to the
 * scissor. ClearNamedTarget finds what the clear names: a frame buffer's target goes straight to
 * ClearTarget, while a texture first gets a temporary target made of the slices that the mask
 * picks. ClearTarget then gathers the attachments to clear and asks for the pass only if some of
 * them and some area are left.
 */
#include "graphics/vulkan/commands/Clears.h"

#include <algorithm>

#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/commands/CommandContext.h"
#include "graphics/vulkan/commands/RenderBatch.h"

namespace gfx {
namespace {

using Aspect = vk::ImageAspectFlagBits;

/// An integer target gets the bytes themselves.
vk::ClearColorValue GetColor(const vPackedClear& clear, const TextureFormat& format) {
  const auto [red, green, blue, alpha] = clear.color;
  // For a float target 255 becomes 1.0 and 51 becomes 0.2; any other kind gets 255 and 51 as they
  // are.
  if (format.kind != NumericKind::Float) return std::array<uint32_t, 4>{red, green, blue, alpha};
  constexpr float kMax = 255;
  return std::array{red / kMax, green / kMax, blue / kMax, alpha / kMax};
}

vk::ImageAspectFlags GetDepthStencilAspects(const vPackedClear& clear, const TargetFormats& formats) {
  vk::ImageAspectFlags aspects;
  // An aspect that the target lacks is left out, even if the mask names it.
  if ((clear.mask & vClearMask::Depth) && formats.depth != vk::Format::eUndefined) aspects |= Aspect::eDepth;
  if ((clear.mask & vClearMask::Stencil) && formats.stencil != vk::Format::eUndefined) aspects |= Aspect::eStencil;
  return aspects;
}

Surface GetSlices(Texture& texture, const vPackedClear& clear) {
  if (clear.mask & vClearMask::AllSlices) return {&texture, 0, 0, texture.GetAttachableSliceCount(0)};
  // The low byte is the first slice and the bits above it the count, at least 1: 0x0203 means two
  // slices from slice 3, and 0x0003 just slice 3.
  if (clear.mask & vClearMask::Multiview)
    return {&texture, 0, clear.slices & 0xFFu, std::max(clear.slices >> 8u, 1) + 0u};
  return {&texture, 0, clear.slices, 1};
}

}  // namespace

vk::Rect2D GetScissor(const TargetState& state, vk::Extent2D extent) {
  if (!(state.flags & TargetState::kHasScissor)) return {{}, extent};
  const auto [x, y, width, height] = state.scissor;
  const int32_t left = std::clamp<int32_t>(x, 0, extent.width);
  const int32_t top = std::clamp<int32_t>(y, 0, extent.height);
  // Clamping from left keeps the width from going negative. On a target 400 wide, x 500 and width
  // 100 give left and right 400, so width 0, while x -20 gives 0 to 80.
  const int32_t right = std::clamp<int32_t>(x + width, left, extent.width);
  const int32_t bottom = std::clamp<int32_t>(y + height, top, extent.height);
  return {{left, top}, vk::Extent2D(right - left, bottom - top)};
}

void ClearTarget(CommandContext& context, const RenderTarget& target, const TargetState& state,
                 const vPackedClear& clear) {
  std::array<vk::ClearAttachment, vFrameBuffer::kMaxAttachments> attachments;
  uint32_t count = 0;
  for (uint32_t i = 0; i < target.formats.colorCount && (clear.mask & vClearMask::Color); ++i) {
    if (const Surface& color = target.colors[i].surface) {
      // Empty slots are skipped, so the place in the list can differ from the slot: with slots 0
      // and 2 in use, the second entry names slot 2.
      attachments[count++] = {Aspect::eColor, i, GetColor(clear, color.texture->GetFormat())};
    }
  }
  if (const vk::ImageAspectFlags aspects = GetDepthStencilAspects(clear, target.formats)) {
    // Vulkan takes clear depths from 0 to 1; NaN fails the comparison and becomes 0.
    const float depth = clear.depth > 0 ? std::min(clear.depth, 1.0f) : 0;
    attachments[count++] = {aspects, 0, vk::ClearDepthStencilValue(depth, clear.stencil)};
  }

  // Under multiview, the one layer stands for every view.
  const vk::ClearRect area(GetScissor(state, target.extent), 0, target.formats.viewMask ? 1 : target.layerCount);
  if (count == 0 || area.rect.extent.width == 0 || area.rect.extent.height == 0) return;
  context.Render(target).clearAttachments(count, attachments.data(), 1, &area);
}

void ClearNamedTarget(CommandContext& context, const TargetState& state, const vPackedClear& clear) {
  Backend& backend = context.GetBackend();
  if (clear.mask & vClearMask::BackBuffer) {
    const vStereoType::Type eye = clear.mask & vClearMask::RightEye ? vStereoType::Right : vStereoType::Mono;
    if (const RenderTarget* target = FindRenderTarget(backend, handletd<vFrameBuffer>(clear.target), eye)) {
      ClearTarget(context, *target, state, clear);
    }
  } else if (Texture* texture = FindTexture(backend, handletd<vTexture>(clear.target))) {
    RenderTarget target;
    if (!target.Attach(GetSlices(*texture, clear))) return;
    ClearTarget(context, target, state, clear);
    // The context keeps a pointer to the target it renders to, and this one is a local, so the
    // pass must end before it goes out of scope.
    context.EndRendering();
  }
}

}  // namespace gfx
