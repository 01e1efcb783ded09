#pragma once

#include "kernel/vArray.h"
#include "passes/resources/PassTexture.h"
#include "passes/vPassSystemResourceDesc.h"

/// A texture that passes render into, or a view of another pass resource's texture.
class vPassRuntimeResourceRenderTarget final : public PassTexture {
 public:
  explicit vPassRuntimeResourceRenderTarget(uint32_t name) : PassTexture(name) {}
  ~vPassRuntimeResourceRenderTarget() override { Invalidate(); }

  /// Known before there is a texture. A view has the level-0 size of what it views.
  vStatus GetSize(ZUN::vTVec2<int>& size) const override;
  void ComputeSize(const BaseSizes& baseSizes) override;
  /// A view looks at its target every time, which keeps a temporary alive, and follows it to a new texture.
  void Prepare(const vPassResources* user, vPassSystemRuntime* runtime) override;
  void Invalidate() override;
  void AssociateFramebuffer(handletd<vFrameBuffer> framebuffer) override;

 private:
  using Desc = vPassSystemResourceDesc::RenderTarget;

  void _CreateTexture(const Desc& desc);
  void _PrepareView(const Desc& desc, const vTextureResource* viewed);
  const vTextureResource* _PrepareViewed(uint32_t id, const vPassResources* user, vPassSystemRuntime* runtime) const;

  ZUN::vTVec2<int> m_size;
  bool m_hasFailed = false;  ///< the texture cannot be had at this size: frames do not try again
  handletd<vTexture> m_viewedTexture;
  vArray<handletd<vFrameBuffer>> m_framebuffers;
};
