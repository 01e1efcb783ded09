/*
 * Collects the resources and frame buffers that a pass declares and turns them into live objects
 * in each frame. The Add methods store ids and descriptions; Prepare then resolves the ids into
 * the context and records one target state for each frame buffer. The order matters, because
 * attachments are looked up among the resources just resolved. A frame buffer with any back buffer
 * attachment uses the back buffer alone, and the others get a shared frame buffer over their
 * targets.
 */
#include "passes/vPassResources.h"

#include "core/vColorServices.h"
#include "core/vTextureResource.h"
#include "frame/vExecuteContext.h"
#include "frame/vPushContext.h"
#include "graphics/vCmdGroupManager.h"
#include "graphics/vStateRecorder.h"
#include "kernel/vLog.h"
#include "passes/description/Reports.h"
#include "passes/description/ResourceNames.h"
#include "passes/resources/PassResourceTables.h"
#include "passes/vPassResourceManager.h"
#include "passes/vPassSystemRuntime.h"

namespace {

constexpr char kPrepareAutoFrameBuffer[] = "vPassResources::_PrepareAutoFrameBuffer";

constexpr uint32_t BitOf(vStereoType::Type type) { return 1u << static_cast<uint32_t>(type); }

// Left is tested first, so a mask with both eyes gives Left. A mask of 0, as offscreen frame
// buffers have, gives Mono.
vStereoType::Type GetEye(uint32_t backBufferMask) {
  if (backBufferMask & BitOf(vStereoType::Left)) return vStereoType::Left;
  return backBufferMask & BitOf(vStereoType::Right) ? vStereoType::Right : vStereoType::Mono;
}

/// The shared frame buffer over the resolved attachments. `size` becomes the level-0 size of the last of them.
handletd<vFrameBuffer> GetOffscreenFramebuffer(const vAutoFrameBuffer::Desc& desc, const vResolvedResources& resources,
                                               ZUN::vTVec2<int>& size, const char* passName) {
  vFrameBuffer::Desc framebufferDesc{.attachmentCount = desc.attachmentCount, .layeredMode = desc.layeredMode};
  std::array<vPassRuntimeResource*, vAutoFrameBuffer::kMaxAttachments> targets{};
  bool isTold = false;  // that an attachment is missing
  for (uint32_t i = 0; i < desc.attachmentCount; ++i) {
    const vAutoFrameBuffer::Attachment& wanted = desc.attachments[i];
    vFrameBuffer::Attachment& attachment = framebufferDesc.attachments[i];
    attachment = {.point = wanted.slot, .mipLevel = wanted.mipLevel, .layer = wanted.firstSlice};
    if (desc.layeredMode == vFrameBuffer::LayeredMode::Multiview) attachment.layerCount = wanted.sliceCount;

    const ZUN::vRefPtr<vPassRuntimeResource>* resource = resources.Find(wanted.resource);
    if (!resource || PassResourceTables::Get().toldUnusable.contains(wanted.resource)) {
      isTold = true;  // as undeclared, or as a resource of which nothing can be made
      continue;
    }
    // Remembered so that the frame buffer can be associated with it below; entries that were
    // missing or lie past attachmentCount stay null.
    targets[i] = resource->Get();
    if (Failed(targets[i]->GetSize(size)) || size.x == 0 || size.y == 0) {
      if (!PassResourceTables::Get().toldUnusable.contains(wanted.resource))
        TellOnce("%s : resource has no valid size\n  resource \"%s\", a target of pass \"%s\"", kPrepareAutoFrameBuffer,
                 RecallResourceName(wanted.resource).c_str(), passName);
      // The loop goes on after a bad target, so one pass over the attachments reports each target
      // without a valid size.
      isTold = true;
    }
    if (const vTextureResource* texture = targets[i]->GetTexture()) attachment.texture = texture->GetTexHandle();
  }
  // The device would refuse the frame buffer again, in words that name no file.
  if (isTold) return {};

  const handletd<vFrameBuffer> framebuffer = vPassResourceManager::GetSharedFramebuffer(framebufferDesc);
  for (vPassRuntimeResource* target : targets) {
    if (target) target->AssociateFramebuffer(framebuffer);
  }
  return framebuffer;
}

/// For messages: "C" and "D".
std::string DescribeOffscreenTargets(const vAutoFrameBuffer::Desc& desc) {
  std::string names;
  for (const vAutoFrameBuffer::Attachment& attachment : std::span(desc.attachments).first(desc.attachmentCount)) {
    if (vPassResourceManager::IsBackBuffer(attachment.resource)) continue;
    names += (names.empty() ? "\"" : ", \"") + RecallResourceName(attachment.resource) + '"';
  }
  return names;
}

handletd<vRstState> RecordTargetState(const vRenderPassDesc& pass) {
  static vStateRecorder s_recorder;  // keeps its storage from frame to frame
  // The recorder is shared by all calls, so they must not overlap. Unless it is emptied, a scissor
  // set for an earlier frame buffer would remain in a state that sets none.
  s_recorder.Empty();
  s_recorder.SetFramebuffer({pass.frameBuffer, pass.frameBufferMode});
  s_recorder.SetViewports({1, {pass.viewport}});
  if (pass.flags & vRenderPassDesc::kScissor) s_recorder.SetScissors({1, {pass.scissor}});

  handletd<vRstState> state;
  vCmdGroupManager::CreateStateCommand(s_recorder, state, vCmdGroupManager::kFrameLifetime);
  return state;
}

}  // namespace

void vPassResources::AddResource(uint32_t id) { _Add(id, kWritten); }

void vPassResources::AddReadResource(uint32_t id) { _Add(id, kRead); }

// True only for an id declared as read and not as written; an unknown id gives false.
bool vPassResources::OnlyReads(uint32_t id) const {
  const uint8_t* accesses = m_accesses.Find(id);
  return accesses && *accesses == kRead;
}

void vPassResources::_Add(uint32_t id, Access access) {
  // 0 is the id of an optional name that the description leaves out.
  if (id == 0 || vPassResourceManager::IsBackBuffer(id)) return;
  uint8_t& accesses = m_accesses[id];
  // No access bits yet means that the id is new, so it is listed once, at its first declaration,
  // however often it is added.
  if (accesses == 0) m_resourceIds.Append(id);
  accesses |= access;
}

std::vector<vAutoFrameBuffer::Desc> vPassResources::GetFramebufferDescs() const {
  std::vector<vAutoFrameBuffer::Desc> descs;
  for (const FBResource& framebuffer : m_framebuffers) descs.push_back(framebuffer.desc);
  return descs;
}

uint32_t vPassResources::AddFramebuffer(const vAutoFrameBuffer::Desc& desc, const char* where) {
  FBResource framebuffer{.desc = desc};
  vCommandData_ClearCurrentFBO& clear = framebuffer.clear;
  clear = {.color = desc.clearColor, .depth = desc.clearDepth, .stencil = desc.stencilRef, .mask = desc.clearMask};
  if (desc.colorMode == vColorMode::Type::SRGB) {
    // Only the first three channels are converted to linear; alpha keeps its value.
    for (float& channel : std::span(clear.color).first<3>()) vColorServices::ConvertGammaToLinearSpace(channel);
  }

  bool hasOffscreenTarget = false;
  for (const vAutoFrameBuffer::Attachment& attachment : std::span(desc.attachments).first(desc.attachmentCount)) {
    // IsBackBuffer also writes the eye into clear.stereoType, which the next line turns into a
    // bit. With a left and then a right attachment the mask holds both bits, while stereoType
    // stays at the right one.
    if (vPassResourceManager::IsBackBuffer(attachment.resource, &clear.stereoType))
      framebuffer.backBufferMask |= BitOf(clear.stereoType);
    else
      hasOffscreenTarget = true;
    AddResource(attachment.resource);
  }
  // The bit is added only when something is to be cleared. Added to an empty mask, it would make
  // _PrepareAutoFrameBuffer see a clear that the description does not ask for.
  if (framebuffer.backBufferMask != 0 && clear.mask != vClearMask::None) clear.mask |= vClearMask::BackBuffer;
  if (framebuffer.backBufferMask != 0 && hasOffscreenTarget) {
    TellAt(where ? where : "",
           "Error while creating FB resource: a FB cannot combine BackBuffers with offscreen render targets. The pass "
           "draws into the back buffer only, and not into %s",
           DescribeOffscreenTargets(desc).c_str());
  }

  // Taken before the append, so it is the place of the new entry: the first frame buffer gets 0.
  // Prepare goes through them in this same order.
  const uint32_t index = m_framebuffers.Count();
  m_framebuffers.Append(framebuffer);
  return index;
}

void vPassResources::Prepare(vExecuteContext& context, const char* passName) const {
  vPassSystemRuntime* runtime = context.pushContext ? context.pushContext->passSystemRuntime : nullptr;
  if (!runtime) return;
  for (const uint32_t id : m_resourceIds) {
    vPassRuntimeResource* resource = runtime->ResolveResource(id);
    // A resource that cannot be resolved is left out of the context, so lookups by its id find
    // nothing and a frame buffer that needs it stays empty.
    if (!resource) continue;
    resource->Prepare(this, runtime);
    context.resources.Insert(id, resource);
  }
  for (uint32_t i = 0; i < m_framebuffers.Count(); ++i)
    _PrepareAutoFrameBuffer(context, i, context.pushContext->backBuffer, runtime->GetSize(), passName);
}

void vPassResources::_PrepareAutoFrameBuffer(vExecuteContext& context, uint32_t index,
                                             handletd<vFrameBuffer> backBuffer, ZUN::vTVec2<int> backBufferSize,
                                             const char* passName) const {
  const FBResource& framebuffer = m_framebuffers[index];
  const vAutoFrameBuffer::Desc& desc = framebuffer.desc;
  // Starts as the back buffer's size, and an offscreen frame buffer replaces it with that of its
  // targets. It gives the default viewport: a target of 512 by 256 gets one of 512 by 256.
  ZUN::vTVec2<int> size = backBufferSize;

  vRenderPassDesc& pass = *context.passDesc;
  // One pass description is rewritten for each frame buffer in turn, so flags of the one before
  // must go. After Prepare it describes the last of them.
  pass.flags = 0;
  pass.frameBuffer =
      framebuffer.backBufferMask ? backBuffer : GetOffscreenFramebuffer(desc, context.resources, size, passName);
  pass.frameBufferMode = GetEye(framebuffer.backBufferMask);
  const vViewport whole{.width = static_cast<float>(size.x), .height = static_cast<float>(size.y), .maxDepth = 1};
  pass.viewport = desc.flags & vAutoFrameBuffer::Desc::kViewport ? desc.viewport : whole;
  if (desc.flags & vAutoFrameBuffer::Desc::kScissor) {
    pass.scissor = desc.scissor;
    pass.flags |= vRenderPassDesc::kScissor;
  }
  if (framebuffer.clear.mask != vClearMask::None) {
    pass.clear = framebuffer.clear;
    pass.flags |= vRenderPassDesc::kClears;
  }
  // Must come last, since the recorded state is built from the frame buffer, viewport and scissor
  // set above.
  context.autoFramebuffers.Append({RecordTargetState(pass), pass.frameBuffer, pass.frameBufferMode, framebuffer.clear});
}
