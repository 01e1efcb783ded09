/*
 * Copies buffers, textures and captured frame buffers to host memory. Each request becomes an
 * operation in the batch: when it runs, Fetch records a copy into a readback buffer, and a
 * completion registered with WhenFinished reads that buffer once the frame has finished. A refused
 * copy or a lost device gives an empty Download, yet the callbacks still run, so a requester
 * always gets an answer once its operation has run.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/vGraphicsCore.h"
#include "graphics/vTextureUtils.h"
#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/commands/CommandContext.h"
#include "graphics/vulkan/commands/RenderBatch.h"
#include "graphics/vulkan/commands/Transfers.h"

namespace gfx {
namespace {

using namespace Experimental::vReadBack;

// Takes the backend's lock itself, as it is called from completions, which run after Commit has
// released it. A backend that is gone counts as lost.
bool IsDeviceLost() {
  const LockedBackend backend;
  return !backend || backend->queue.IsDeviceLost();
}

/// Data on its way to the host. It may be read once the frame has finished, and is empty when the copy was refused or
/// the device has been lost.
struct Download {
  size_t GetSize() const {
    if (!buffer || IsDeviceLost()) return 0;
    // With a format, this is the size after conversion: 4096 bytes of 4-byte texels are 1024
    // elements, which take 16384 bytes if the client type needs 16 each.
    return format ? buffer->GetSize() / format->elementSize * GetReadBackElementSize(format->type) : buffer->GetSize();
  }

  void CopyTo(void* destination, size_t capacity) const {
    const size_t size = std::min(GetSize(), capacity);
    if (!destination || size == 0) return;
    if (format) {
      // The last argument counts elements, so a capacity that ends inside an element leaves that
      // element out.
      ConvertForReadBack(*format, buffer->GetMapped(), static_cast<std::byte*>(destination),
                         size / GetReadBackElementSize(format->type));
    } else {
      std::memcpy(destination, buffer->GetMapped(), size);
    }
  }

  std::shared_ptr<Buffer> buffer;
  std::optional<TextureFormat> format;
};

std::shared_ptr<Buffer> CreateDownloadBuffer(Backend& backend, vk::DeviceSize size) {
  std::unique_ptr<Buffer> buffer = Buffer::Create(backend, size, MemoryUsage::Readback);
  if (!buffer) return nullptr;
  // Completions run, and go, without the lock that the memory allocator needs.
  return {buffer.release(), [](Buffer* released) {
            const LockedBackend lock;
            std::default_delete<Buffer>()(released);
          }};
}

Download Fetch(CommandContext& context, const BufferDesc& source) {
  // An empty request is not an error and is not logged; its callbacks still run.
  if (source.size == 0) return {};
  const BufferRecord* record = context.GetBackend().buffers.Find(source.buffer);
  // The sum is made in 64 bits. In 32 bits, offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10
  // and pass the check.
  if (!record || uint64_t{source.offset} + source.size > record->storage->GetSize()) {
    Refuse("ReadBack of %#x: %s", source.buffer.value,
           record ? "the range is not within the buffer" : "it is not a live buffer");
    return {};
  }
  // No format is set, so the bytes are later copied without conversion.
  Download download = {CreateDownloadBuffer(context.GetBackend(), source.size)};
  if (download.buffer) {
    context.BeginWork().copyBuffer(record->storage->Get(), download.buffer->Get(),
                                   vk::BufferCopy(source.offset, 0, source.size));
  }
  return download;
}

/// One slice; of a 3D texture, the whole level.
Download Fetch(CommandContext& context, const Surface& source) {
  if (!source) return {};
  // Vulkan cannot copy a multisampled image to a buffer, so the copy reads from a single-sampled
  // surface, which may be a different texture from the source.
  const Surface surface = GetSingleSampled(context, source);
  if (!surface) return {};
  const Texture& texture = *surface.texture;
  const TextureFormat& format = source.texture->GetFormat();
  const vk::Extent3D extent = texture.GetExtent(surface.mip);
  // Rows are tightly packed, as the zero row length and image height in the copy below say: 256 x
  // 128 texels of 4 bytes take 131072 bytes.
  const vk::DeviceSize size = vk::DeviceSize{extent.width} * extent.height * extent.depth * format.elementSize;

  Download download = {CreateDownloadBuffer(context.GetBackend(), size), format};
  if (download.buffer) {
    // A 3D image has a single array layer, so its layer must be 0; its depth is covered by the
    // extent. The aspect is narrowed to one because a copy to a buffer may name only one, even for
    // a depth-stencil format.
    vk::ImageSubresourceLayers layers = texture.GetLayers(surface.mip, texture.Is3D() ? 0 : surface.firstSlice, 1);
    context.BeginWork().copyImageToBuffer(
        texture.GetImage(), kImageLayout, download.buffer->Get(),
        vk::BufferImageCopy(0, 0, 0, layers.setAspectMask(format.GetMainAspect()), {}, extent));
  }
  return download;
}

Download Fetch(CommandContext& context, const TextureDesc& source) {
  const Surface surface = {FindTexture(context.GetBackend(), source.texture), source.mipLevel, source.slice, 1};
  // A dead texture or an empty request ends here without a log line; the mismatches below are
  // logged.
  if (!surface || source.size == 0) return {};
  const vTextureClientDataType type = vTextureUtils::ComputeCompatibleFormat(surface.texture->GetFormat().type);
  // The caller must ask for exactly the client type that the texture's format converts to, since
  // the destination is laid out for it.
  if (type == vTextureClientDataType::Unknown || type != source.type || !surface.IsInRange()) {
    Refuse("ReadBack of %#x: %s", source.texture.value,
           surface.IsInRange() ? "the texels are not of the client data type" : "there is no such level or slice");
    return {};
  }
  return Fetch(context, surface);
}

// The destination is either a raw pointer, which the caller must keep valid until then, or a
// shared one, which the request keeps alive. The callback runs even if nothing was copied.
void Complete(const Download& download, size_t size, const CallbackDesc& completion) {
  const auto* shared = std::get_if<std::shared_ptr<void>>(&completion.destination);
  download.CopyTo(shared ? shared->get() : std::get<void*>(completion.destination), size);
  if (completion.callback) completion.callback();
}

template <class Source>
void PushReadBack(vxRenderBatch* batch, const ZUN::vUInt128& key, const Source& source,
                  std::vector<CallbackDesc> completions) {
  // Without a batch no frame will ever finish this request, so the callbacks run at once, with
  // nothing written.
  if (!batch) {
    for (const CallbackDesc& completion : completions) Complete({}, 0, completion);
    return;
  }
  batch->PushOperation(key, [source, completions = std::move(completions)](CommandContext& context) {
    // Two moments meet here: the capture list calls Fetch while commands are being recorded, and
    // the body runs after the frame has finished. The source's size limits how much is written to
    // each destination.
    context.GetBackend().WhenFinished([download = Fetch(context, source), size = source.size, completions] {
      for (const CallbackDesc& completion : completions) Complete(download, size, completion);
    });
  });
}

/// The attachment that the capture asks for, in the format that it asks for.
Surface PrepareCapture(CommandContext& context, const vCaptureDescription& capture) {
  const RenderTarget* target = FindRenderTarget(context.GetBackend(), capture.framebuffer, capture.stereoType);
  if (!target) return {};
  const bool wantsDepth = vTextureUtils::IsDepth(capture.format);
  Surface surface = wantsDepth ? target->depthStencil.surface : target->GetFirstColor();
  // A capture takes the first slice alone, even of a layered target.
  surface.sliceCount = 1;
  // Depth is returned as it is stored; the grab then reports the stored format instead of the
  // requested one.
  if (!surface || wantsDepth) return surface;

  const vTextureFormat::Type stored = surface.texture->GetFormat().type;
  // sRGB and plain RGBA8 share one byte layout, so the stored bytes already serve as the answer
  // and need no conversion pass.
  const bool keepsBytes =
      stored == vTextureFormat::R8G8B8A8_UNORM_SRGB && capture.format == vTextureFormat::R8G8B8A8_UNORM;
  // A 3D texture goes through the scratch copy even if its format matches, because Fetch would
  // otherwise read the whole level and not just one slice.
  if ((stored == capture.format || keepsBytes) && !surface.texture->Is3D()) return surface;
  const Surface converted = CreateScratch(context, surface, capture.format);
  return converted && CopyZone(context, Zone::Whole(surface), Zone::Whole(converted), keepsBytes) ? converted
                                                                                                  : Surface();
}

Operation MakeGrab(const vxRenderBatch& batch, vCaptureDescription capture) {
  // The fallback is settled when the capture is requested, so a later SetContext does not affect
  // it.
  if (!capture.framebuffer) capture.framebuffer = batch.context;
  return [capture = std::move(capture)](CommandContext& context) {
    vCapturedImage image = {.framebuffer = capture.framebuffer};
    const Surface surface = PrepareCapture(context, capture);
    const Download download = Fetch(context, surface);
    if (surface && download.buffer) {
      image.width = surface.texture->GetExtent(surface.mip).width;
      image.height = surface.texture->GetExtent(surface.mip).height;
      image.format = download.format->IsColor() ? capture.format : download.format->type;
    }

    context.GetBackend().RequestWait();
    context.GetBackend().WhenFinished([capture, download, image]() mutable {
      // The size is asked for only now, because it becomes 0 if the device was lost after the copy
      // was recorded.
      image.pixels.resize(download.GetSize());
      download.CopyTo(image.pixels.data(), image.pixels.size());
      // Without pixels the width, height and format are cleared too, so a failed capture never
      // claims dimensions that it has no data for.
      if (image.pixels.empty()) image = {.framebuffer = capture.framebuffer};
      if (capture.onCaptured) capture.onCaptured(image);
      // Moved only after the callback has seen the image, since the move empties it.
      if (capture.destination) *capture.destination = std::move(image);
    });
  };
}

}  // namespace
}  // namespace gfx

using namespace gfx;

void vGraphicsCore::ReadBack(vxRenderBatch* batch, ZUN::vUInt128& counter, const BufferDesc& source,
                             const CallbackDesc& completion) {
  // The counter is advanced first and then used as the key, so successive read-backs run in the
  // order of the calls: from 7, the next key is 8.
  PushReadBack(batch, ++counter, source, {completion});
}

void vGraphicsCore::ReadBack(vxRenderBatch* batch, ZUN::vUInt128& counter, const TextureDesc& source,
                             const CallbackDesc& completion) {
  PushReadBack(batch, ++counter, source, {completion});
}

void vGraphicsCore::ReadBackSLI(vxRenderBatch* batch, ZUN::vUInt128& counter, const BufferDesc& source,
                                const CallbackDesc& first, const CallbackDesc& second) {
  // Both completions are served from a single copy, in the order given.
  PushReadBack(batch, ++counter, source, {first, second});
}

void vGraphicsCore::GrabBuffer(vxRenderBatch* batch, const ZUN::vUInt128& key, const vCaptureDescription& capture) {
  if (batch) batch->PushOperation(key, MakeGrab(*batch, capture));
}

void vGraphicsCore::SyncedGrabBuffer(vxRenderBatch* batch, const ZUN::vUInt128&,
                                     const vSyncedCaptureDescription& capture) {
  // As a final operation it has no place among the sorted keys, so the key is ignored.
  if (batch) batch->PushFinalOperation(MakeGrab(*batch, capture));
}
