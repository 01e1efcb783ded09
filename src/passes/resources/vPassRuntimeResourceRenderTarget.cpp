/*
 * Keeps the texture of a render target, or a view of another resource's texture, in step with its
 * size and description. ComputeSize settles the size of a plain target and drops a texture that no
 * longer fits; Prepare then creates what is lacking. A view skips ComputeSize, since its size
 * comes from the viewed texture at Prepare. Both paths drop old state through Invalidate, which
 * also releases the shared framebuffers associated with the resource.
 */
#include "passes/resources/vPassRuntimeResourceRenderTarget.h"

#include "kernel/vLog.h"
#include "passes/description/ResourceNames.h"
#include "passes/resources/ResourceSizes.h"
#include "passes/vPassResourceManager.h"
#include "passes/vPassSystemRuntime.h"

namespace {

/// Views of views that go deeper than this are taken for a cycle.
constexpr uint32_t kMaxViewDepth = 64;

const vPassSystemResourceDesc::RenderTarget* FindDesc(uint32_t id) {
  const vPassSystemResourceDesc* desc = vPassResourceManager::GetDesc(id, vPassSystemResourceDesc::EType::RenderTarget);
  return desc ? &desc->renderTarget : nullptr;
}

/// The fields that textures and views take alike from their description.
void FillCommonFields(const vPassSystemResourceDesc::RenderTarget& desc, vTexture::ResourceDesc& texture) {
  texture.type = desc.target;
  texture.format = desc.format;
  texture.depth = static_cast<uint32_t>(ToExtent(desc.depth + 0.5f));
  texture.depthStencilMode = desc.depthStencilTextureMode;
  texture.swapchainId = desc.swapchainId;
  // Storage is only switched on here. A view starts from the viewed texture's description, so with
  // its access disabled it keeps whatever storage setting that one has.
  if (desc.access != vImage::Desc::Access::Disabled) texture.storage = true;
}

}  // namespace

vStatus vPassRuntimeResourceRenderTarget::GetSize(ZUN::vTVec2<int>& size) const {
  size = m_size;
  return kStatusOk;
}

void vPassRuntimeResourceRenderTarget::ComputeSize(const BaseSizes& baseSizes) {
  const Desc* desc = FindDesc(GetName());
  if (!desc || desc->isTextureView) return;  // a view takes its size when it is prepared
  ZUN::vTVec2<int> size;
  vPassResourceManager::ComputeRenderTargetSize(GetName(), SelectBaseSize(baseSizes, desc->swapchainId, GetName()),
                                                size);
  // Invalidate zeroes m_size, so the new size has to be stored after it. It also clears
  // m_hasFailed, which gives a texture that failed at the old size another attempt.
  if (size != m_size) Invalidate();
  m_size = size;
}

void vPassRuntimeResourceRenderTarget::Prepare(const vPassResources* user, vPassSystemRuntime* runtime) {
  const Desc* desc = FindDesc(GetName());
  if (!desc || !user || !runtime) return;
  if (desc->isTextureView)
    _PrepareView(*desc, _PrepareViewed(desc->sizeReference, user, runtime));
  else if (!GetTexture() && !m_hasFailed)
    _CreateTexture(*desc);
}

void vPassRuntimeResourceRenderTarget::_CreateTexture(const Desc& desc) {
  // Invalidate leaves a zero size, so after it no texture is made until ComputeSize has run again.
  // This does not count as a failure.
  if (m_size.x == 0 || m_size.y == 0) return;
  vTexture::ResourceDesc texture{.width = static_cast<uint32_t>(m_size.x),
                                 .height = static_cast<uint32_t>(m_size.y),
                                 .usage = vTexture::RenderTarget,
                                 .mipLevels = std::min(desc.mipLevels, 1u),
                                 .mipmapped = desc.mipLevels > 1,
                                 .sampleCount = static_cast<uint8_t>(desc.sampleCount),
                                 .interop = desc.d3dInterop};
  FillCommonFields(desc, texture);
  _TakeTexture(vTextureResource::CreateInstance(texture), desc.access);
  _NameTexture(RecallResourceName(GetName()));
  m_hasFailed = !GetTexture();
  if (m_hasFailed) {
    ZUN::LogDefault(ZUN::kLogWarning, "%s : resource %s has no texture of %d by %d; passes find none there",
                    "vPassRuntimeResourceRenderTarget::Prepare", RecallResourceName(GetName()).c_str(), m_size.x,
                    m_size.y);
  }
}

const vTextureResource* vPassRuntimeResourceRenderTarget::_PrepareViewed(uint32_t id, const vPassResources* user,
                                                                         vPassSystemRuntime* runtime) const {
  // Counts nested Prepare calls across all render targets. A view of itself comes back here
  // through viewed->Prepare, and at 64 levels the null result ends the recursion; each level that
  // went down then takes its own count back.
  static uint32_t s_depth = 0;  // guarded by the pass resource manager's lock
  if (s_depth == kMaxViewDepth) {
    ZUN::LogDefault(ZUN::kLogWarning, "%s : resource %s is a view of itself\n  in %s, \"ViewOf\"",
                    "vPassRuntimeResourceRenderTarget::Prepare", RecallResourceName(GetName()).c_str(),
                    WhereDeclared(GetName()).c_str());
    return nullptr;
  }
  vPassRuntimeResource* viewed = runtime->ResolveResource(id);
  if (!viewed) return nullptr;
  ++s_depth;
  viewed->Prepare(user, runtime);
  --s_depth;
  return viewed->GetTexture();
}

void vPassRuntimeResourceRenderTarget::_PrepareView(const Desc& desc, const vTextureResource* viewed) {
  // Nothing changes while the view exists and its target still has the same texture. GetTexture is
  // checked as well because m_viewedTexture keeps its old handle after Invalidate.
  if (viewed && GetTexture() && viewed->GetTexHandle() == m_viewedTexture) return;
  Invalidate();
  if (!viewed) return;

  m_size = _SizeOf(*viewed);
  m_viewedTexture = viewed->GetTexHandle();
  // The viewed texture's description is the base, and this resource's common fields and its mip
  // and slice range are laid over it. Width and height therefore stay those of the viewed texture.
  vTexture::ResourceDesc view = viewed->GetDesc();
  FillCommonFields(desc, view);
  view.isView = true;
  view.viewedTexture = m_viewedTexture;
  view.firstMip = desc.viewFirstMip;
  view.mipCount = desc.viewMipCount;
  view.firstSlice = desc.viewFirstSlice;
  view.sliceCount = desc.viewSliceCount;
  _TakeTexture(vTextureResource::CreateInstance(view), desc.access);
  _NameTexture(RecallResourceName(GetName()));
}

void vPassRuntimeResourceRenderTarget::Invalidate() {
  // The associated framebuffers are released while the texture is still held.
  for (const handletd<vFrameBuffer> framebuffer : m_framebuffers)
    vPassResourceManager::ReleaseSharedFramebuffer(framebuffer);
  m_framebuffers.Clear();
  _DropTexture();
  m_size = {};
  m_hasFailed = false;
}

void vPassRuntimeResourceRenderTarget::AssociateFramebuffer(handletd<vFrameBuffer> framebuffer) {
  // One entry per handle, so that Invalidate releases each framebuffer once.
  if (!m_framebuffers.Contains(framebuffer)) m_framebuffers.Append(framebuffer);
}
