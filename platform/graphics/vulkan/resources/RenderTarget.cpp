/*
 * Collects texture surfaces as the attachments of a render pass, together with the formats, sample
 * count and area they share. Attach changes nothing until the surface has passed its checks and
 * has a view, so a refused one leaves the target as it was. A `layerCount` of zero marks a target
 * that has no attachment yet.
 */
#include "graphics/vulkan/resources/RenderTarget.h"

#include <algorithm>

#include "graphics/vulkan/Refusal.h"
#include "graphics/vulkan/resources/Texture.h"

namespace gfx {
namespace {

const char* FindFault(const RenderTarget& target, const Surface& surface, uint32_t colorIndex) {
  if (!surface.IsInRange()) return "it has no such level or slice";
  // The first attachment sets the sample count, and later ones have to match it.
  if (target.layerCount != 0 && target.formats.samples != surface.texture->GetSamples()) {
    return "its sample count differs from the other attachments'";
  }
  if (!surface.texture->GetFormat().IsColor())
    return target.depthStencil.view ? "there is a depth attachment already" : nullptr;
  // This bound also protects the array accesses and the shift by `colorIndex` in Attach.
  if (colorIndex >= target.colors.size()) return "it is a colour texture, but not at a colour attachment point";
  return target.colors[colorIndex].view ? "its attachment point is taken" : nullptr;
}

}  // namespace

bool Surface::IsInRange() const {
  // The sum is made in 64 bits: in 32, a first slice of 0xFFFFFFFF plus one slice would wrap to 0
  // and pass.
  return mip < texture->GetMipCount() && sliceCount != 0 &&
         uint64_t{firstSlice} + sliceCount <= texture->GetAttachableSliceCount(mip);
}

bool RenderTarget::Attach(const Surface& surface, uint32_t colorIndex) {
  Texture& texture = *surface.texture;
  const char* fault = FindFault(*this, surface, colorIndex);
  const vk::ImageView view =
      fault ? nullptr : texture.GetAttachmentView(surface.mip, surface.firstSlice, surface.sliceCount);
  if (!view) {
    Refuse("cannot render to %s: %s; what would be drawn into it is dropped", texture.Describe().c_str(),
           fault ? fault : "its format does not allow it");
    return false;
  }

  const TextureFormat& format = texture.GetFormat();
  if (format.IsColor()) {
    colors[colorIndex] = {surface, view};
    formats.colors[colorIndex] = format.format;
    // The highest index in use plus one: attachments at 0 and 2 give 3, and the format at 1 stays
    // undefined.
    formats.colorCount = std::max(formats.colorCount, colorIndex + 1);
    if (format.Supports(vk::FormatFeatureFlagBits::eColorAttachmentBlend)) formats.blendableMask |= 1u << colorIndex;
  } else {
    depthStencil = {surface, view};
    formats.depth = format.format;
    if (format.aspects & vk::ImageAspectFlagBits::eStencil) formats.stencil = format.format;
  }
  formats.samples = texture.GetSamples();

  // Read before `layerCount` is set below. Later attachments only shrink the area: 1024x512
  // followed by 512x1024 leaves 512x512.
  const bool isFirst = layerCount == 0;
  const vk::Extent3D size = texture.GetExtent(surface.mip);
  extent.width = isFirst ? size.width : std::min(extent.width, size.width);
  extent.height = isFirst ? size.height : std::min(extent.height, size.height);
  layerCount = isFirst ? surface.sliceCount : std::min(layerCount, surface.sliceCount);
  return true;
}

Surface RenderTarget::GetFirstColor() const {
  const auto found =
      std::ranges::find_if(colors, [](const Attachment& color) { return static_cast<bool>(color.view); });
  return found != colors.end() ? found->surface : Surface();
}

}  // namespace gfx
