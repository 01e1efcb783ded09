#pragma once

#include "kernel/vArray.h"
#include "passes/vPassRuntimeResource.h"
#include "passes/vRenderBuffer.h"

/// One render buffer: its back-end objects, which it deletes with itself, its persistent resources and its users.
class vRenderBufferRecord {
 public:
  /// A texture of the host's to render into; null for one of the render buffer's own.
  struct HostTarget {
    handletd<vTexture> texture;
    uint32_t slice = 0;
  };

  vRenderBufferRecord(const vRenderBuffer::Desc& desc, HostTarget color, HostTarget depth);
  ~vRenderBufferRecord();
  vRenderBufferRecord(const vRenderBufferRecord&) = delete;
  vRenderBufferRecord& operator=(const vRenderBufferRecord&) = delete;

  const vRenderBuffer::Desc& GetDesc() const { return m_desc; }
  handletd<vFrameBuffer> GetFramebuffer() const { return m_framebuffer; }
  vPassRuntimeResource::BaseSizes GetSizes() const;

  /// Resizes the back-end objects only.
  void Resize(uint32_t width, uint32_t height);
  void ChangeTargets(HostTarget color, HostTarget depth);

  vResolvedResources localResources;
  vArray<vPassSystemRuntime*> users;
  bool isDeletionPending = false;

 private:
  struct Target {
    handletd<vTexture> texture;
    uint32_t slice = 0;
    bool isOwned = false;

    bool IsSameAs(HostTarget given) const;
    void DeleteIfOwned();
  };

  void _CreateOffscreen();
  void _CreateMissingTexture(Target& target, vTextureFormat::Type format) const;
  vFrameBuffer::Desc _FillFramebufferDesc() const;
  void _DeleteFramebuffer();

  vRenderBuffer::Desc m_desc;
  Target m_color;
  Target m_depth;
  handletd<vFrameBuffer> m_framebuffer;
  bool m_isOffscreen;
};
