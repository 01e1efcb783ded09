/*
 * Creates and replaces the textures and the framebuffer behind a render buffer. A window or an
 * external target gets a back buffer from the back-end; otherwise the buffer is offscreen, and its
 * framebuffer is put together from the host's textures and from own ones where the host gave none.
 * When an offscreen buffer is resized or the targets change, the framebuffer is deleted and
 * _CreateOffscreen runs again, filling only the empty targets. Each target's isOwned decides
 * whether its texture may be deleted here.
 */
#include "passes/resources/vRenderBufferRecord.h"

#include "graphics/vGraphicsCore.h"

namespace {

template <class Format>
Format GetColorFormat(const vRenderBuffer::Desc& desc, Format otherwise) {
  // colorFormat holds one of several kinds of format. A back buffer asks for an EColorFormat and
  // an offscreen texture for a vTextureFormat::Type; if the description holds another kind, the
  // fallback is used.
  const Format* format = std::get_if<Format>(&desc.colorFormat);
  return format ? *format : otherwise;
}

/// For the two forms whose storage the back-end owns.
vFrameBuffer::Desc MakeBackBufferDesc(const vRenderBuffer::Desc& desc) {
  vFrameBuffer::Desc framebuffer{.colorFormat = GetColorFormat(desc, EColorFormat::Default),
                                 .depthFormat = desc.depthFormat,
                                 .width = desc.width,
                                 .height = desc.height};
  if (desc.window) {
    framebuffer.window = desc.window;
    framebuffer.device = desc.device;
    framebuffer.colorSpace = desc.colorSpace;
    framebuffer.sampleCount = desc.sampleCount;
  } else {
    framebuffer.externalTarget = desc.externalTarget;
    framebuffer.externalWord = desc.externalWord;
    framebuffer.externalValues = desc.externalValues;
    framebuffer.secondWidth = desc.secondWidth;
    framebuffer.secondHeight = desc.secondHeight;
    framebuffer.sampleCount = 1;
  }
  return framebuffer;
}

}  // namespace

bool vRenderBufferRecord::Target::IsSameAs(HostTarget given) const {
  // Giving no texture asks for an own one, so an owned target already satisfies that.
  return (isOwned && !given.texture) || (given.texture == texture && given.slice == slice);
}

void vRenderBufferRecord::Target::DeleteIfOwned() {
  // A host texture stays in the target untouched, and an offscreen Resize attaches it again.
  if (!isOwned) return;
  vGraphicsCore::DeleteTexture(nullptr, texture);
  *this = {};
}

vRenderBufferRecord::vRenderBufferRecord(const vRenderBuffer::Desc& desc, HostTarget color, HostTarget depth)
    : m_desc(desc),
      m_color{color.texture, color.slice},
      m_depth{depth.texture, depth.slice},
      m_isOffscreen(!desc.window && desc.externalTarget == 0) {
  if (m_isOffscreen)
    _CreateOffscreen();
  else
    vGraphicsCore::CreateFrameBuffer(nullptr, MakeBackBufferDesc(m_desc), &m_framebuffer);
}

vRenderBufferRecord::~vRenderBufferRecord() {
  m_color.DeleteIfOwned();
  m_depth.DeleteIfOwned();
  _DeleteFramebuffer();
}

vPassRuntimeResource::BaseSizes vRenderBufferRecord::GetSizes() const {
  using Size = ZUN::vTVec2<uint32_t>;
  return {ZUN::vTVec2<int>(Size(m_desc.width, m_desc.height)),
          ZUN::vTVec2<int>(Size(m_desc.secondWidth, m_desc.secondHeight))};
}

void vRenderBufferRecord::Resize(uint32_t width, uint32_t height) {
  // The description changes first because _CreateMissingTexture takes the size from it.
  m_desc.width = width;
  m_desc.height = height;
  if (!m_isOffscreen) {
    vGraphicsCore::ResizeBackBuffer(nullptr, m_framebuffer, width, height);
    return;
  }
  m_color.DeleteIfOwned();
  m_depth.DeleteIfOwned();
  _DeleteFramebuffer();
  _CreateOffscreen();
}

void vRenderBufferRecord::ChangeTargets(HostTarget color, HostTarget depth) {
  if (m_color.IsSameAs(color) && m_depth.IsSameAs(depth)) return;
  const auto retarget = [](Target& target, HostTarget given) {
    // An owned texture stays when none is given or when it is itself handed back; deleting it in
    // that case would leave the target with a dead handle.
    if (target.isOwned && (!given.texture || given.texture == target.texture)) return;
    target.DeleteIfOwned();
    target = {given.texture, given.slice};
  };
  _DeleteFramebuffer();
  retarget(m_color, color);
  retarget(m_depth, depth);
  // A buffer that began as a back buffer is offscreen from here on, so a later Resize rebuilds its
  // textures.
  m_isOffscreen = true;
  _CreateOffscreen();
}

void vRenderBufferRecord::_CreateOffscreen() {
  _CreateMissingTexture(m_color, GetColorFormat<vTextureFormat::Type>(m_desc, vTextureFormat::R8G8B8A8_UNORM));
  _CreateMissingTexture(m_depth, m_desc.depthFormat);
  vGraphicsCore::CreateFrameBuffer(nullptr, _FillFramebufferDesc(), &m_framebuffer);
}

void vRenderBufferRecord::_CreateMissingTexture(Target& target, vTextureFormat::Type format) const {
  if (target.texture) return;
  // Marked as owned even when the format is Undefined and no texture follows. A later
  // ChangeTargets that gives none then sees no change.
  target = {.isOwned = true};
  if (format == vTextureFormat::Undefined) return;
  const vTexture::ResourceDesc desc{.width = m_desc.width,
                                    .height = m_desc.height,
                                    .format = format,
                                    .usage = vTexture::RenderTarget,
                                    .sampleCount = static_cast<uint8_t>(m_desc.sampleCount)};
  vGraphicsCore::CreateTexture(nullptr, desc, &target.texture);
}

vFrameBuffer::Desc vRenderBufferRecord::_FillFramebufferDesc() const {
  vFrameBuffer::Desc desc;
  const auto attach = [&desc](const Target& target, uint32_t point) {
    if (!target.texture) return;
    // Entries are packed: without a color texture the depth target takes entry 0, so the point,
    // not the index, tells where a texture belongs.
    desc.attachments[desc.attachmentCount++] = {
        .point = point, .texture = target.texture, .layer = static_cast<uint16_t>(target.slice)};
  };
  attach(m_color, 0);
  attach(m_depth, vFrameBuffer::kDepthStencilPoint);
  return desc;
}

void vRenderBufferRecord::_DeleteFramebuffer() {
  // The exchange empties the member, so that the handle is not deleted a second time.
  vGraphicsCore::DeleteFrameBuffer(nullptr, std::exchange(m_framebuffer, {}));
}
