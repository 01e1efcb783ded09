/*
 * Copies the picking map from the GPU into memory supplied by vGPUIDManager, then tells the
 * manager when the copy is done. _ExecutePass obtains a destination and a ticket, and records the
 * read back; NotifyReadBack later returns the same view and ticket, which is how the manager can
 * match a completion to its request.
 */
#include "passes/types/vPass_GPUPickingReadback.h"

#include "core/vTextureResource.h"
#include "frame/vRequestOptions.h"
#include "graphics/vGPUIDManager.h"
#include "kernel/vAssert.h"
#include "passes/vPassAuthoring.h"
#include "passes/vPassRuntimeResource.h"

namespace {

constexpr uint32_t kNoMap = 0xFFFFFFFF;
constexpr uint32_t kIdentifierSize = sizeof(uint32_t);

struct PickingHeader : vPassHeader {
  uint32_t pickingMap = 0;
  float backBufferScale = 0;
};

// Fetches the manager again instead of keeping the pointer from _ExecutePass, since it may run
// after that method has returned.
void NotifyReadBack(const void* view, uint32_t ticket) {
  VRENDER_PROFILE_SCOPE("GPUPickingReadback NotifyReadBack");
  vGPUIDManager* mgr = vGPUIDManager::GetInstance();
  if (VRENDER_CHECK_POINTER(mgr)) mgr->OnReadbackComplete(view, ticket);
}

}  // namespace

void vPass_GPUPickingReadback::Register() { vPassFactory::Register<vPass_GPUPickingReadback>("GPUPickingReadback"); }

void vPass_GPUPickingReadback::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<PickingHeader>();
  if (!header) return;
  context.ReadNameId("GPUPickingMap", header->pickingMap);
  context.Read("BackbufferScale", header->backBufferScale);
  _ReadCommon(context, *header);
  _ReadColorMode(context, *header);
}

void vPass_GPUPickingReadback::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<PickingHeader>();
  if (!header) return;
  m_pickingMap = header->pickingMap;
  m_backBufferScale = header->backBufferScale;
  _CreateCommon(context, *header);
  if (m_pickingMap != kNoMap) m_resources.AddResource(m_pickingMap);
}

void vPass_GPUPickingReadback::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  vPassRuntimeResource* resource = _FindResource(context, m_pickingMap);
  if (!VRENDER_CHECK_POINTER(resource) || !VRENDER_CHECK_POINTER(resource->GetTexture())) return;
  vGPUIDManager* mgr = vGPUIDManager::GetInstance();
  if (!VRENDER_CHECK_POINTER(mgr) || !frame.options) return;

  const vTextureResource& map = *resource->GetTexture();
  const uint32_t width = map.GetDesc().width;
  const uint32_t height = map.GetDesc().height;
  const void* view = frame.options->pickingView;
  uint32_t ticket = 0;
  void* destination = mgr->GetReadbackData(view, width, height, m_backBufferScale, ticket);
  // A null destination means there is nowhere to copy to, so this execution requests no read back.
  if (!destination) return;

  // One 32-bit identifier per texel: a map of 1920 by 1080 takes 1920 * 1080 * 4 = 8294400 bytes.
  // The destination was requested for the same width and height.
  const Experimental::vReadBack::TextureDesc source{
      .texture = map.GetTexHandle(), .type = vTextureClientDataType::Texel32, .size = width * height * kIdentifierSize};
  // The callback captures the view and ticket by value, so it does not depend on locals that are
  // gone when it runs.
  vGraphicsCore::ReadBack(frame.renderBatch, frame.commandCounter, source,
                          {[view, ticket] { NotifyReadBack(view, ticket); }, destination});
}
