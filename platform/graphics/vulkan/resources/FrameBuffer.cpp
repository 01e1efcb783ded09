/*
 * Keeps the render targets behind frame-buffer handles and finds the one that a command draws to.
 * A frame buffer made from the caller's textures gets its single picture at creation and keeps it.
 * A back buffer owns its textures instead: GetTarget makes them for each eye when first asked, and
 * a change of size retires them, so a target pointer must not be kept across a resize. The
 * vGraphicsCore functions at the end are the entry points that create, resize and delete them.
 */
#include "graphics/vulkan/resources/FrameBuffer.h"

#include <algorithm>
#include <span>

#include "graphics/vGraphicsCore.h"
#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/resources/Swapchain.h"

namespace gfx {
namespace {

// An explicit colour format wins; the colour space matters only for the 8-bit default.
vTextureFormat::Type GetColorFormat(const vFrameBuffer::Desc& desc) {
  switch (desc.colorFormat) {
    case EColorFormat::RGB10A2: return vTextureFormat::R10G10B10A2_UNORM;
    case EColorFormat::RGBA16F: return vTextureFormat::R16G16B16A16_FLOAT;
    default: break;
  }
  return desc.colorSpace == EColorSpace::SRGB ? vTextureFormat::R8G8B8A8_UNORM_SRGB : vTextureFormat::R8G8B8A8_UNORM;
}

// Multiview starts at the attachment's own layer and treats a layer count of 0 as 1. AllLayers
// ignores that layer and takes the whole level, but a mip level that the texture lacks keeps the
// single slice, so no slice count is asked for it.
Surface GetSurface(Texture& texture, const vFrameBuffer::Attachment& attachment, vFrameBuffer::LayeredMode mode) {
  Surface surface = {&texture, attachment.mipLevel, attachment.layer, 1};
  if (mode == vFrameBuffer::LayeredMode::Multiview) {
    surface.sliceCount = std::max<uint32_t>(attachment.layerCount, 1);
  } else if (mode == vFrameBuffer::LayeredMode::AllLayers && surface.mip < texture.GetMipCount()) {
    surface.firstSlice = 0;
    surface.sliceCount = texture.GetAttachableSliceCount(surface.mip);
  }
  return surface;
}

}  // namespace

std::unique_ptr<FrameBuffer> FrameBuffer::Create(Backend& backend, const vFrameBuffer::Desc& desc) {
  auto frameBuffer = std::make_unique<FrameBuffer>(backend, desc);
  if (!frameBuffer->IsBackBuffer()) return frameBuffer->AttachTextures() ? std::move(frameBuffer) : nullptr;

  if (desc.window) {
    frameBuffer->m_swapchain = Swapchain::Create(backend, *desc.window);
    if (!frameBuffer->m_swapchain) return nullptr;
    // One missing dimension is enough to follow the window, and the other is then overwritten by
    // the window's size.
    frameBuffer->m_followsWindow = desc.width == 0 || desc.height == 0;
  }
  const bool hasSize = desc.width != 0 && desc.height != 0;
  // With a size given, the left picture is made now, so that failing to make its textures fails
  // the creation. Without one, a null target is expected and no error.
  return !hasSize || frameBuffer->GetTarget(vStereoType::Mono) ? std::move(frameBuffer) : nullptr;
}

FrameBuffer::FrameBuffer(Backend& backend, const vFrameBuffer::Desc& desc) : m_backend(backend), m_desc(desc) {}

FrameBuffer::~FrameBuffer() = default;

bool FrameBuffer::AttachTextures() {
  // The count must be checked first, since taking `first` of the span beyond its end is undefined.
  if (m_desc.attachmentCount == 0 || m_desc.attachmentCount > vFrameBuffer::kMaxAttachments) {
    Refuse("CreateFrameBuffer: %u attachments", m_desc.attachmentCount);
    return false;
  }
  auto picture = std::make_unique<Picture>();
  for (const vFrameBuffer::Attachment& attachment : std::span(m_desc.attachments).first(m_desc.attachmentCount)) {
    const auto* texture = m_backend.textures.FindLive(attachment.texture);
    if (!texture) Refuse("CreateFrameBuffer: the attachment %#x is not a live texture", attachment.texture.value);
    if (!texture || !picture->target.Attach(GetSurface(**texture, attachment, m_desc.layeredMode), attachment.point)) {
      return false;
    }
    // Sharing ownership keeps the texture object alive for as long as the picture that renders to
    // it.
    picture->textures.push_back(*texture);
  }

  if (m_desc.layeredMode == vFrameBuffer::LayeredMode::Multiview) {
    const uint32_t views = picture->target.layerCount;
    if (views > std::min(m_backend.device.GetMaxMultiviewViews(), 32u)) {
      Refuse("CreateFrameBuffer: the device cannot render %u views at once", views);
      return false;
    }
    // One bit for each view: 2 views give 0b11. The 64-bit shift is needed for 32 views, where
    // shifting a 32-bit one would be undefined; the result is then 0xFFFFFFFF.
    picture->target.formats.viewMask = static_cast<uint32_t>((uint64_t{1} << views) - 1);
  }
  m_pictures[0] = std::move(picture);
  return true;
}

std::unique_ptr<FrameBuffer::Picture> FrameBuffer::CreatePicture() const {
  auto picture = std::make_unique<Picture>();
  for (const vTextureFormat::Type format : {GetColorFormat(m_desc), m_desc.depthFormat}) {
    if (format == vTextureFormat::Undefined) continue;
    auto texture = Texture::Create(m_backend, {.width = m_desc.width,
                                               .height = m_desc.height,
                                               .format = format,
                                               .usage = vTexture::RenderTarget,
                                               .sampleCount = static_cast<uint8_t>(m_desc.sampleCount)});
    // Stored before it is attached, so that a failing Attach retires this texture along with the
    // others.
    if (texture) picture->textures.push_back(texture);
    if (!texture || !picture->target.Attach({texture.get()})) {
      m_backend.Retire(std::move(picture));  // the uploads still name its textures
      return nullptr;
    }
  }
  return picture;
}

const RenderTarget* FrameBuffer::GetTarget(vStereoType::Type eye) {
  if (!IsBackBuffer()) return &m_pictures[0]->target;

  // Once a frame, so that all of a frame's commands agree on the size.
  const FrameIndex frame = m_backend.queue.GetCurrentFrame();
  // The exchange runs only while the window is followed, and lets the first call of each frame
  // through.
  if (m_followsWindow && std::exchange(m_sizeCheckedIn, frame) != frame) {
    const vk::Extent2D size = m_swapchain->GetWindowSize();
    SetSize(size.width, size.height);
  }
  std::unique_ptr<Picture>& picture = m_pictures[eye == vStereoType::Right];
  // A failed attempt leaves the slot null, so the next call tries again.
  if (!picture && m_desc.width != 0 && m_desc.height != 0) picture = CreatePicture();
  return picture ? &picture->target : nullptr;
}

void FrameBuffer::Resize(uint32_t width, uint32_t height) {
  m_followsWindow = false;
  SetSize(width, height);
}

void FrameBuffer::SetSize(uint32_t width, uint32_t height) {
  // An unchanged size keeps the pictures and their contents.
  if (width == m_desc.width && height == m_desc.height) return;
  m_desc.width = width;
  m_desc.height = height;
  // Leaves both slots null for GetTarget to refill. The old pictures are handed to Retire rather
  // than destroyed here, because commands already recorded may still use them.
  m_backend.Retire(std::exchange(m_pictures, {}));
}

// A live back buffer without a size also gives null, and does so without a log line here.
const RenderTarget* FindRenderTarget(Backend& backend, handletd<vFrameBuffer> handle, vStereoType::Type eye) {
  if (const auto* frameBuffer = backend.frameBuffers.Find(handle)) return (*frameBuffer)->GetTarget(eye);
  if (handle) Refuse("a command was dropped: %#x is not a live frame buffer", handle.value);
  return nullptr;
}

}  // namespace gfx

using namespace gfx;

void vGraphicsCore::CreateFrameBuffer(vxResourceBatch*, const vFrameBuffer::Desc& desc, handletd<vFrameBuffer>* out) {
  CreateObject(out, [&](Backend& backend) {
    auto frameBuffer = FrameBuffer::Create(backend, desc);
    return frameBuffer ? backend.frameBuffers.Add(std::move(frameBuffer)) : handletd<vFrameBuffer>();
  });
}

void vGraphicsCore::ResizeBackBuffer(vxResourceBatch*, handletd<vFrameBuffer> handle, uint32_t width, uint32_t height) {
  const LockedBackend backend;
  if (!backend) return;
  const auto* frameBuffer = backend->frameBuffers.FindLive(handle);
  // Frame buffers made from textures must not get through: Resize would drop their picture, which
  // GetTarget uses without a null check and cannot make again.
  if (frameBuffer && (*frameBuffer)->IsBackBuffer()) {
    (*frameBuffer)->Resize(width, height);
  } else {
    Refuse("ResizeBackBuffer: %#x is not a live back buffer", handle.value);
  }
}

void vGraphicsCore::DeleteFrameBuffer(vxResourceBatch*, handletd<vFrameBuffer> frameBuffer) {
  DeleteObject(&Backend::frameBuffers, frameBuffer);
}
