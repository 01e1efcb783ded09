/*
 * Copies, scales, converts and resolves parts of textures by recording Vulkan transfer commands.
 * `Blit` and `Resolve` turn command data into zones, which are surfaces with two corners, and
 * `CopyZone` picks the way: it sends multisampled destinations off to be copied or drawn, resolves
 * a multisampled source, moves aside a source that overlaps the destination, and then copies
 * directly, copies through a buffer, or blits. Images are in `kImageLayout` throughout. Temporary
 * textures and buffers go to `Retire`, since the recorded commands run later. `RecordMips` stands
 * apart: it works on a bare command buffer and places its own barriers.
 */
#include "graphics/vulkan/commands/Transfers.h"

#include <algorithm>
#include <cmath>

#include "graphics/vTextureUtils.h"
#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/commands/CommandContext.h"

namespace gfx {
namespace {

using Feature = vk::FormatFeatureFlagBits;

/// Transfers see an image in its own format, never in a view's.
const TextureFormat& GetStoredFormat(const Surface& surface) { return surface.texture->GetStorage().format; }

/// The slices of a 3D texture lie along z.
vk::ImageSubresourceLayers GetLayers(const Surface& surface) {
  // Vulkan counts a 3D image as one array layer, so the slices are left out here and `GetCorners`
  // gives them as z.
  const Texture& texture = *surface.texture;
  return texture.Is3D() ? texture.GetLayers(surface.mip, 0, 1)
                        : texture.GetLayers(surface.mip, surface.firstSlice, surface.sliceCount);
}

// The corners keep the order of the zone, and a blit mirrors when they are reversed on one side.
// Slices 4 and 5 of a 3D texture give z from 4 to 6; for other textures z runs from 0 to 1, and
// `GetLayers` names the slices.
std::array<vk::Offset3D, 2> GetCorners(const Zone& zone) {
  const Texture& texture = *zone.surface.texture;
  const bool is3D = texture.Is3D();
  const auto front = static_cast<int32_t>(is3D ? zone.surface.firstSlice : 0);
  const auto depth = static_cast<int32_t>(is3D ? zone.surface.sliceCount : 1);
  // A 1D image has a single row, which mirroring leaves as it is; Vulkan takes its rows only in order.
  const bool is1D = texture.GetStorage().info.imageType == vk::ImageType::e1D;
  const std::array<int32_t, 2> rows = is1D ? std::array{0, 1} : zone.y;
  return {vk::Offset3D(zone.x[0], rows[0], front), vk::Offset3D(zone.x[1], rows[1], front + depth)};
}

/// The zone as a copy through a buffer sees it.
vk::BufferImageCopy GetBox(const Zone& zone) {
  const auto [a, b] = GetCorners(zone);
  // The three zeros place the texels at the start of the buffer, tightly packed. Copies between
  // buffers and images take one aspect at a time, hence the main one. The box has no direction: a
  // zone with x of {8, 0} becomes offset 0 and width 8.
  return {0,
          0,
          0,
          GetLayers(zone.surface).setAspectMask(GetStoredFormat(zone.surface).GetMainAspect()),
          {std::min(a.x, b.x), std::min(a.y, b.y), a.z},
          vk::Extent3D(std::abs(b.x - a.x), std::abs(b.y - a.y), b.z - a.z)};
}

// The lengths are compared with their signs, so {0, 8} and {8, 0} differ and such a pair is not
// copied, as a copy cannot mirror. When both sides are mirrored alike, a plain copy gives the same
// picture.
bool IsOneToOne(const Zone& a, const Zone& b) {
  return a.x[1] - a.x[0] == b.x[1] - b.x[0] && a.y[1] - a.y[0] == b.y[1] - b.y[0];
}

// A blit converts between colour formats only within one numeric kind, and does not convert depth
// at all, so depth needs identical formats.
bool CanBlit(const TextureFormat& from, const TextureFormat& to) {
  const bool compatible = from.IsColor() && to.IsColor() ? from.kind == to.kind : from.format == to.format;
  return compatible && from.Supports(Feature::eBlitSrc) && to.Supports(Feature::eBlitDst);
}

// The extent comes from the source alone, so the zones must have passed `IsOneToOne`.
void RecordCopy(CommandContext& context, const Zone& source, const Zone& destination) {
  const vk::BufferImageCopy from = GetBox(source);
  const vk::BufferImageCopy to = GetBox(destination);
  context.BeginWork().copyImage(source.surface.texture->GetImage(), kImageLayout,
                                destination.surface.texture->GetImage(), kImageLayout,
                                vk::ImageCopy(GetLayers(source.surface), from.imageOffset,
                                              GetLayers(destination.surface), to.imageOffset, from.imageExtent));
}

/// The only way between depth and colour, and between images of different dimensions.
bool RecordCopyThroughBuffer(CommandContext& context, const Zone& source, const Zone& destination) {
  const vk::BufferImageCopy from = GetBox(source);
  // The slice count covers both cases, be the slices array layers or the depth of a 3D zone. A
  // zone of 64 by 32 with 6 slices has 12288 texels, which at 4 bytes each take 49152 bytes. The
  // first factor is widened so that the product is computed in 64 bits.
  const vk::DeviceSize texels =
      vk::DeviceSize{from.imageExtent.width} * from.imageExtent.height * source.surface.sliceCount;
  auto buffer =
      Buffer::Create(context.GetBackend(), texels * GetStoredFormat(source.surface).elementSize, MemoryUsage::Device);
  if (!buffer) return false;
  context.BeginWork().copyImageToBuffer(source.surface.texture->GetImage(), kImageLayout, buffer->Get(), from);
  // This reads what the copy before it writes, so the two must stay in this order, each with its
  // own `BeginWork`.
  context.BeginWork().copyBufferToImage(buffer->Get(), destination.surface.texture->GetImage(), kImageLayout,
                                        GetBox(destination));
  // The copies are only recorded so far, and the buffer has to exist when they run.
  context.GetBackend().Retire(std::move(buffer));
  return true;
}

void RecordBlit(CommandContext& context, const Zone& source, const Zone& destination, bool filter) {
  const TextureFormat& format = GetStoredFormat(source.surface);
  // Vulkan allows linear filtering only where the format supports it, and not for depth, so other
  // sources fall back to the nearest texel.
  filter &= format.IsColor() && format.Supports(Feature::eSampledImageFilterLinear);
  context.BeginWork().blitImage(source.surface.texture->GetImage(), kImageLayout,
                                destination.surface.texture->GetImage(), kImageLayout,
                                vk::ImageBlit(GetLayers(source.surface), GetCorners(source),
                                              GetLayers(destination.surface), GetCorners(destination)),
                                filter ? vk::Filter::eLinear : vk::Filter::eNearest);
}

/// Both surfaces have one format and one size.
bool RecordResolve(CommandContext& context, const Surface& source, const Surface& destination) {
  // A multisampled image has a single mip level, so the extent of level 0 is the extent of the
  // source.
  const vk::Extent3D extent = source.texture->GetExtent();
  const TextureFormat& format = GetStoredFormat(source);
  if (format.IsColor()) {
    context.BeginWork().resolveImage(source.texture->GetImage(), kImageLayout, destination.texture->GetImage(),
                                     kImageLayout,
                                     vk::ImageResolve(GetLayers(source), {}, GetLayers(destination), {}, extent));
    return true;
  }

  // Only a render pass can resolve depth.
  const vk::RenderingAttachmentInfo attachment(
      source.texture->GetAttachmentView(0, source.firstSlice, source.sliceCount), kImageLayout,
      vk::ResolveModeFlagBits::eSampleZero,
      destination.texture->GetAttachmentView(destination.mip, destination.firstSlice, source.sliceCount), kImageLayout);
  // Without both views there is nothing to resolve from or into, and the caller must not use the
  // destination.
  if (!attachment.imageView || !attachment.resolveImageView) return false;
  const vk::CommandBuffer commands = context.BeginWork();
  // Nothing is drawn between begin and end. The attachment is loaded, and its sample zero is
  // written to the resolve view when the rendering ends. Stencil goes the same way when the format
  // has it.
  commands.beginRendering({{},
                           {{}, {extent.width, extent.height}},
                           source.sliceCount,
                           0,
                           0,
                           nullptr,
                           &attachment,
                           format.aspects & vk::ImageAspectFlagBits::eStencil ? &attachment : nullptr});
  commands.endRendering();
  return true;
}

/// Puts a copy in the place of a source that shares texels with the destination.
bool SeparateSource(CommandContext& context, Zone& source, const Zone& destination) {
  // Only image, mip level and layers are compared, not the rectangles. Layers 0 to 2 and a
  // destination starting at layer 3 do not overlap, since 3 < 0 + 3 fails. All slices of a 3D mip
  // level count as one layer, so two different slices are treated as overlapping, which costs a
  // copy but does no harm.
  const vk::ImageSubresourceLayers from = GetLayers(source.surface);
  const vk::ImageSubresourceLayers to = GetLayers(destination.surface);
  const bool overlap = source.surface.texture->GetImage() == destination.surface.texture->GetImage() &&
                       from.mipLevel == to.mipLevel && from.baseArrayLayer < to.baseArrayLayer + to.layerCount &&
                       to.baseArrayLayer < from.baseArrayLayer + from.layerCount;
  if (!overlap) return true;
  const Surface copy = CreateScratch(context, source.surface, GetStoredFormat(source.surface).type);
  // The scratch texture is another image, so this inner `CopyZone` finds no overlap and goes no
  // deeper.
  if (!copy || !CopyZone(context, Zone::Whole(source.surface), Zone::Whole(copy), true)) return false;
  // The corners of the zone stay valid, because the copy is as large as the source's mip level.
  source.surface = copy;
  return true;
}

bool CopyToMultisampled(CommandContext& context, Zone source, Zone destination, bool raw) {
  const Texture& origin = *source.surface.texture;
  const Texture& target = *destination.surface.texture;
  // Only with equal sample counts, formats and sizes can the samples be copied as they are. The
  // images must also differ, as this path does not look for overlap.
  if (origin.GetSamples() == target.GetSamples() && origin.GetImage() != target.GetImage() &&
      IsOneToOne(source, destination) &&
      GetStoredFormat(source.surface).format == GetStoredFormat(destination.surface).format) {
    RecordCopy(context, source, destination);
    return true;
  }

  // The count is saved before both surfaces are narrowed to one slice, which is what `Spread`
  // handles. The zones are parameters by value, so stepping through the slices does not touch the
  // caller's.
  const uint32_t sliceCount = source.surface.sliceCount;
  source.surface.sliceCount = destination.surface.sliceCount = 1;
  for (uint32_t i = 0; i < sliceCount; ++i, ++source.surface.firstSlice, ++destination.surface.firstSlice) {
    // The slices before a failed one stay recorded.
    if (!context.GetBackend().sampleSpreader.Spread(context, source, destination, raw)) return false;
  }
  return true;
}

/// Cuts one axis of a blit down to both images, keeping the mapping between them. False when nothing is left.
bool ClipAxis(std::array<float, 2> from, uint32_t fromSize, std::array<float, 2> to, uint32_t toSize,
              std::array<int32_t, 2>& clippedFrom, std::array<int32_t, 2>& clippedTo) {
  // Both sides share a parameter that runs from 0 at the first end to 1 at the second, so what is
  // cut from one side is cut from the other in proportion. With `from` {-10, 90} in an image of 64
  // and `to` {0, 200} in one of 200, it is narrowed to 0.1 to 0.74, which gives {0, 64} and {20,
  // 148}.
  double begin = 0;
  double end = 1;
  for (const auto& [ends, size] : {std::pair(from, fromSize), std::pair(to, toSize)}) {
    const double length = double{ends[1]} - ends[0];
    // A length of zero would be a divisor below, and infinite or NaN ends have no place in the
    // image.
    if (!std::isfinite(length) || length == 0) return false;
    const double atZero = -ends[0] / length;
    const double atSize = (size - double{ends[0]}) / length;
    // A mirrored axis meets the far edge first: {64, 0} in an image of 64 has `atZero` 1 and
    // `atSize` 0. Hence the min and max, while the ends keep their order and so the mirroring.
    begin = std::max(begin, std::min(atZero, atSize));
    end = std::min(end, std::max(atZero, atSize));
  }
  // Here the zone misses one of the images altogether, or the two visible parts have nothing in
  // common.
  if (begin >= end) return false;

  const auto clip = [&](const std::array<float, 2>& ends, double size) {
    const auto at = [&](double t) {
      // The clamp takes away what floating-point error may add beyond the edges, so the whole
      // number stays within the image.
      return static_cast<int32_t>(std::lround(std::clamp(std::lerp(double{ends[0]}, double{ends[1]}, t), 0.0, size)));
    };
    return std::array{at(begin), at(end)};
  };
  clippedFrom = clip(from, fromSize);
  clippedTo = clip(to, toSize);
  // Rounding can empty a thin zone: 0.2 to 0.4 becomes 0 to 0.
  return clippedFrom[0] != clippedFrom[1] && clippedTo[0] != clippedTo[1];
}

/// Of a frame buffer, the attachment that goes with the other side.
Surface FindSurface(Backend& backend, const vCommandData_Blit::Side& side, bool depth) {
  if (side.kind == vSurfaceKind::Texture)
    return {FindTexture(backend, handletd<vTexture>(side.handle)), 0, side.slice, 1};
  // An unknown frame buffer gives an empty surface, which `FindSurfaces` tests for. The slice of
  // the side is not used for frame buffers.
  const RenderTarget* target = FindRenderTarget(backend, handletd<vFrameBuffer>(side.handle), side.stereoType);
  Surface surface = !target ? Surface() : depth ? target->depthStencil.surface : target->GetFirstColor();
  surface.sliceCount = 1;
  return surface;
}

bool FindSurfaces(Backend& backend, const vCommandData_Blit& blit, Surface& source, Surface& destination) {
  // Whether a side is a depth texture decides which attachment the other side gives, if that is a
  // frame buffer. A blit from a frame buffer to a depth texture thus reads the depth attachment;
  // between two frame buffers it is the first colour.
  const auto isDepthTexture = [&](const vCommandData_Blit::Side& side) {
    const Surface surface = side.kind == vSurfaceKind::Texture ? FindSurface(backend, side, false) : Surface();
    return surface && !surface.texture->GetFormat().IsColor();
  };
  source = FindSurface(backend, blit.source, isDepthTexture(blit.destination));
  destination = FindSurface(backend, blit.destination, isDepthTexture(blit.source));
  if (!source || !destination) return false;

  // This replaces the slices the sides name. With 6 slices on one side and 4 on the other, the
  // first 4 are taken.
  if (blit.flags & vCommandData_Blit::AllSlices) {
    source.firstSlice = destination.firstSlice = 0;
    source.sliceCount = destination.sliceCount =
        std::min(source.texture->GetAttachableSliceCount(source.mip),
                 destination.texture->GetAttachableSliceCount(destination.mip));
  }
  if (source.IsInRange() && destination.IsInRange()) return true;
  Refuse("a blit or resolve was dropped: there is no such slice");
  return false;
}

// With raw row order, the rows of a frame buffer that has a swapchain are counted from the other
// end. At a height of 1080, rows 100 to 300 become 980 to 780, which also reverses their
// direction; when both sides are turned so, the mirroring cancels out.
std::array<float, 2> GetRows(Backend& backend, const vCommandData_Blit& blit, const vCommandData_Blit::Side& side,
                             uint32_t height) {
  const auto* frameBuffer =
      side.kind == vSurfaceKind::FrameBuffer ? backend.frameBuffers.Find(handletd<vFrameBuffer>(side.handle)) : nullptr;
  if (blit.rowOrder == vCommandData_Blit::RowOrder::Raw && frameBuffer && (*frameBuffer)->GetSwapchain()) {
    return {height - side.zone[1], height - side.zone[3]};
  }
  return {side.zone[1], side.zone[3]};
}

}  // namespace

// The corners are those of the surface's own mip level, in unmirrored order.
Zone Zone::Whole(const Surface& surface) {
  const vk::Extent3D extent = surface.texture->GetExtent(surface.mip);
  return {surface, {0, static_cast<int32_t>(extent.width)}, {0, static_cast<int32_t>(extent.height)}};
}

// The texture has the size of the model's mip level, so coordinates in the model hold in it too,
// but its mip level and slices start at 0. The result is empty when the texture could not be
// created.
Surface CreateScratch(CommandContext& context, const Surface& model, vTextureFormat::Type format) {
  const vk::Extent3D extent = model.texture->GetExtent(model.mip);
  const auto texture = Texture::Create(
      context.GetBackend(), {.width = extent.width,
                             .height = extent.height,
                             .depth = model.sliceCount,
                             .type = model.texture->Is3D() ? vTexture::Type::Texture3D : vTexture::Type::Texture2D,
                             .format = format,
                             .usage = vTexture::RenderTarget});
  // The returned surface has only a bare pointer, so the share given to `Retire` must keep the
  // texture alive once the local one is gone.
  context.GetBackend().Retire(texture);
  return {texture.get(), 0, 0, model.sliceCount};
}

// A surface that is empty or already single-sampled comes back unchanged. The whole surface is
// resolved, so a zone's corners stay valid. An empty result for a surface that was not empty means
// failure.
Surface GetSingleSampled(CommandContext& context, const Surface& surface) {
  if (!surface || !surface.texture->IsMultisampled()) return surface;
  const Surface resolved = CreateScratch(context, surface, GetStoredFormat(surface).type);
  return resolved && RecordResolve(context, surface, resolved) ? resolved : Surface();
}

bool CopyZone(CommandContext& context, Zone source, const Zone& destination, bool raw) {
  // This comes before the source is resolved, because a source with the same sample count may be
  // copied sample for sample.
  if (destination.surface.texture->IsMultisampled()) return CopyToMultisampled(context, source, destination, raw);
  source.surface = GetSingleSampled(context, source.surface);
  if (!source.surface || !SeparateSource(context, source, destination)) return false;

  const Texture& origin = *source.surface.texture;
  const Texture& target = *destination.surface.texture;
  const TextureFormat& from = GetStoredFormat(source.surface);
  const TextureFormat& to = GetStoredFormat(destination.surface);
  // A blit cannot spread z slices over array layers or the reverse, so between a 3D texture and
  // another kind it takes one slice at most.
  const bool blittable = CanBlit(from, to) && (origin.Is3D() == target.Is3D() || source.surface.sliceCount == 1);
  // A copy moves the bits of texels unchanged, so it needs equal sizes in texels and in bytes.
  const bool copyable = IsOneToOne(source, destination) && from.elementSize == to.elementSize &&
                        !vTextureUtils::IsCompressed(from.type) && !vTextureUtils::IsCompressed(to.type);

  // Where both ways are open, `raw` decides: between two colour formats of 4 bytes that differ in
  // channel order, a raw call copies the bits and any other call blits, which converts the values.
  // If no blit is possible, the bits are copied even when the call is not raw.
  if (copyable && (raw || from.format == to.format || !blittable)) {
    // A 32-bit depth picture going to a 32-bit colour one has the same texel size but is not
    // colour on both sides, so it takes the way through the buffer.
    const bool isDirect = origin.GetStorage().info.imageType == target.GetStorage().info.imageType &&
                          (from.format == to.format || (from.IsColor() && to.IsColor()));
    if (!isDirect) return RecordCopyThroughBuffer(context, source, destination);
    RecordCopy(context, source, destination);
  } else if (blittable) {
    // A raw picture that must be scaled takes the nearest texel, which keeps its values unmixed.
    RecordBlit(context, source, destination, !raw);
  } else {
    Refuse("cannot convert or scale from format %u to format %u", static_cast<uint32_t>(from.type),
           static_cast<uint32_t>(to.type));
    return false;
  }
  return true;
}

void Blit(CommandContext& context, const vCommandData_Blit& blit) {
  Backend& backend = context.GetBackend();
  Zone source;
  Zone destination;
  if (!FindSurfaces(backend, blit, source.surface, destination.surface)) return;

  const vk::Extent3D from = source.surface.texture->GetExtent(source.surface.mip);
  const vk::Extent3D to = destination.surface.texture->GetExtent(destination.surface.mip);
  // The zones hold two corners, with x at 0 and 2 and y at 1 and 3. When either axis has nothing
  // left after clipping, nothing is recorded.
  if (ClipAxis({blit.source.zone[0], blit.source.zone[2]}, from.width,
               {blit.destination.zone[0], blit.destination.zone[2]}, to.width, source.x, destination.x) &&
      ClipAxis(GetRows(backend, blit, blit.source, from.height), from.height,
               GetRows(backend, blit, blit.destination, to.height), to.height, source.y, destination.y)) {
    CopyZone(context, source, destination, blit.flags & vCommandData_Blit::IsCopy);
  }
}

void Resolve(CommandContext& context, const vCommandData_Resolve& resolve) {
  // The zones are left unset, as `FindSurfaces` does not read them; whole surfaces are used below.
  const vCommandData_Blit blit = {
      .source = {.handle = resolve.source, .kind = resolve.sourceKind, .slice = resolve.sourceSlice},
      .destination = {
          .handle = resolve.destination, .kind = resolve.destinationKind, .slice = resolve.destinationSlice}};
  Surface source;
  Surface destination;
  if (!FindSurfaces(context.GetBackend(), blit, source, destination)) return;

  // When format and size match, the source resolves straight into the destination. Otherwise
  // `CopyZone` resolves into a scratch texture first and then converts or scales from there.
  const bool isDirect = source.texture->IsMultisampled() && !destination.texture->IsMultisampled() &&
                        GetStoredFormat(source).format == GetStoredFormat(destination).format &&
                        source.texture->GetExtent() == destination.texture->GetExtent(destination.mip) &&
                        destination.texture->GetStorage().info.imageType == vk::ImageType::e2D;
  if (isDirect) {
    RecordResolve(context, source, destination);
  } else {
    CopyZone(context, Zone::Whole(source), Zone::Whole(destination), false);
  }
}

// Each level is scaled down from the one above it, starting from level 0, which must already hold
// its picture.
void RecordMips(vk::CommandBuffer commands, const Texture& texture) {
  const TextureFormat& format = texture.GetStorage().format;
  // A texture with a single level passes without a message, since the loop below then does
  // nothing.
  if (texture.GetMipCount() > 1 && !CanBlit(format, format)) {
    Refuse("cannot generate mip levels in format %u", static_cast<uint32_t>(format.type));
    return;
  }
  const bool filter = format.IsColor() && format.Supports(Feature::eSampledImageFilterLinear);
  const auto corners = [&](uint32_t mip) {
    const vk::Extent3D extent = texture.GetExtent(mip);
    return std::array{vk::Offset3D(), vk::Offset3D(extent.width, extent.height, extent.depth)};
  };
  for (uint32_t mip = 1; mip < texture.GetMipCount(); ++mip) {
    // The blit reads the level that the previous round wrote, so it must wait for it. With four
    // levels there are three blits and two barriers. None precedes the first blit, so waiting for
    // the writes to level 0 is left to the caller.
    if (mip > 1) RecordFullBarrier(commands);
    const vk::ImageBlit region(texture.GetLayers(mip - 1, 0, texture.GetSliceCount()), corners(mip - 1),
                               texture.GetLayers(mip, 0, texture.GetSliceCount()), corners(mip));
    commands.blitImage(texture.GetImage(), kImageLayout, texture.GetImage(), kImageLayout, region,
                       filter ? vk::Filter::eLinear : vk::Filter::eNearest);
  }
}

}  // namespace gfx
