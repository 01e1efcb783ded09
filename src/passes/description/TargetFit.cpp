#include "passes/description/TargetFit.h"

#include <algorithm>
#include <set>
#include <span>

#include "passes/description/Reports.h"
#include "passes/description/ResourceNames.h"
#include "passes/resources/ResourceSizes.h"
#include "passes/vPassBase.h"
#include "passes/vPassResourceManager.h"
#include "passes/vPassSystemResourceDesc.h"

namespace {

using ResourceDesc = vPassSystemResourceDesc;
using Passes = std::span<const std::span<const ZUN::vRefPtr<vPassBase>>>;

constexpr char kCreate[] = "vPassSystemRuntime::_CreateInternal";

const ResourceDesc* FindTarget(uint32_t id) { return vPassResourceManager::GetDesc(id, ResourceDesc::EType::RenderTarget); }

/// What a pass that uses the target changes: the target itself, or the one that it is a view of.
uint32_t GetStorage(uint32_t id) {
  const ResourceDesc* desc = FindTarget(id);
  return desc && desc->renderTarget.isTextureView ? desc->renderTarget.sizeReference : id;
}

bool IsTemporary(const ResourceDesc& desc) {
  return desc.context == ResourceDesc::EContext::BackBufferTemporary ||
         desc.context == ResourceDesc::EContext::SharedTemporary;
}

/// The storages that some pass may write: all that passes use but for what they only read, and what shaders may
/// write as images.
std::set<uint32_t> FindWritten(Passes layers) {
  std::set<uint32_t> written;
  for (const auto& passes : layers) {
    for (const ZUN::vRefPtr<vPassBase>& pass : passes) {
      if (!pass) continue;
      const vPassResources& resources = pass->GetResources();
      for (const uint32_t id : resources.GetResourceIds()) {
        const ResourceDesc* desc = FindTarget(id);
        const bool isImage = desc && desc->renderTarget.access != vImage::Desc::Access::Disabled;
        if (!resources.OnlyReads(id) || isImage) written.insert(GetStorage(id));
      }
    }
  }
  return written;
}

/// Whether the size can be found without a word: the chain of size references is whole, ends in the back buffer or a
/// size of its own, and every target in it has a size. What is not has been told.
bool HasSize(uint32_t id) {
  constexpr int kMaxChain = 16;
  for (int i = 0; i < kMaxChain; ++i) {
    const ResourceDesc* desc = FindTarget(id);
    if (!desc || desc->renderTarget.isTextureView || HasNoTexels(desc->renderTarget)) return false;
    const uint32_t parent = desc->renderTarget.sizeReference;
    const bool hasParent = desc->renderTarget.sizeMode != ResourceDesc::ESize::FixedSize && parent != 0;
    if (!hasParent || vPassResourceManager::IsBackBuffer(parent)) return true;
    id = parent;
  }
  return false;
}

/// The size of a target on a render buffer of size `base`, at level `mip`; (0, 0) when it is not known.
ZUN::vTVec2<int> GetSize(uint32_t id, ZUN::vTVec2<int> base, uint32_t mip) {
  if (base.x == 0 || base.y == 0 || !HasSize(id)) return {};
  ZUN::vTVec2<int> size;
  vPassResourceManager::ComputeRenderTargetSize(id, base, size);
  return {std::max(size.x >> mip, 1), std::max(size.y >> mip, 1)};
}

void TellSizes(const vPassBase& pass, ZUN::vTVec2<int> base) {
  for (const vAutoFrameBuffer::Desc& desc : pass.GetResources().GetFramebufferDescs()) {
    const auto attachments = std::span(desc.attachments).first(desc.attachmentCount);
    const auto depth = std::ranges::find(attachments, vFrameBuffer::kDepthStencilPoint, &vAutoFrameBuffer::Attachment::slot);
    const auto color = std::ranges::find_if(attachments, [](const vAutoFrameBuffer::Attachment& attachment) {
      return attachment.slot != vFrameBuffer::kDepthStencilPoint;
    });
    if (depth == attachments.end() || color == attachments.end()) continue;
    const ZUN::vTVec2<int> depthSize = GetSize(depth->resource, base, depth->mipLevel);
    const ZUN::vTVec2<int> colorSize = GetSize(color->resource, base, color->mipLevel);
    if (depthSize.x == 0 || colorSize.x == 0 || depthSize == colorSize) continue;
    TellAt(pass.GetOrigin(),
           "%s : the depth target \"%s\" is %d by %d, and the colour target \"%s\" %d by %d; the pass draws only where "
           "both are, %d by %d",
           kCreate, RecallResourceName(depth->resource).c_str(), depthSize.x, depthSize.y,
           RecallResourceName(color->resource).c_str(), colorSize.x, colorSize.y, std::min(depthSize.x, colorSize.x),
           std::min(depthSize.y, colorSize.y));
  }
}

void TellUnwrittenReads(Passes layers, const std::set<uint32_t>& written) {
  for (const auto& passes : layers) {
    std::set<uint32_t> writtenBefore;
    for (const ZUN::vRefPtr<vPassBase>& pass : passes) {
      if (!pass) continue;
      const vPassResources& resources = pass->GetResources();
      for (const uint32_t id : resources.GetResourceIds()) {
        const ResourceDesc* desc = FindTarget(id);
        if (!desc || !resources.OnlyReads(id)) continue;
        const uint32_t storage = GetStorage(id);
        if (!written.contains(storage)) {
          TellAt(pass->GetOrigin(), "%s : the pass reads the target \"%s\", which no pass writes; it reads an empty texture",
                 kCreate, RecallResourceName(id).c_str());
        } else if (!writtenBefore.contains(storage) && IsTemporary(*desc)) {
          TellAt(pass->GetOrigin(),
                 "%s : the pass reads the temporary target \"%s\" before any pass of the layer writes it; it reads "
                 "what the target happens to hold",
                 kCreate, RecallResourceName(id).c_str());
        }
      }
      for (const uint32_t id : resources.GetResourceIds())
        if (!resources.OnlyReads(id)) writtenBefore.insert(GetStorage(id));
    }
  }
}

}  // namespace

void TellTargetsThatDoNotFit(Passes layers, ZUN::vTVec2<int> size) {
  TellUnwrittenReads(layers, FindWritten(layers));
  for (const auto& passes : layers) {
    for (const ZUN::vRefPtr<vPassBase>& pass : passes)
      if (pass) TellSizes(*pass, size);
  }
}
