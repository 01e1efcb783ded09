/*
 * Reads a feedback texture back from the GPU into memory supplied by the sparse texture manager.
 * _ExecutePass works out the image size, obtains a request of that size from the manager and
 * records the read-back. The request goes back to the manager through NotifyReadBack when the
 * read-back reports that it is done.
 */
#include "passes/types/vPass_SparseSyncData.h"

#include "core/vTextureResource.h"
#include "graphics/vSparseTextureManager.h"
#include "graphics/vTextureUtils.h"
#include "kernel/vLog.h"
#include "passes/vPassAuthoring.h"

namespace {

constexpr uint32_t kFeedbackChannel = 0;
constexpr const char* kLogPrefix = "vPass_SparseSyncData::_UpdateSparseAvailableDataBuffer";

struct SparseSyncHeader : vPassHeader {
  uint32_t feedback = 0;
};

void NotifyReadBack(vSparsePrepassRequest& request) {
  VRENDER_PROFILE_SCOPE("vPass_SparseSyncData::NotifyReadBack");
  // Runs as a callback, possibly long after _ExecutePass has returned, so the manager is looked up
  // again and may be gone.
  if (vSparseTextureManager* manager = vSparseTextureManager::GetInstance()) {
    VRENDER_PROFILE_SCOPE("vPass_SparseSyncData::NotifyReadBack::FillFeedbackBuffer");
    manager->DisposeReadBackRequest(&request);
  }
}

}  // namespace

void vPass_SparseSyncData::Register() { vPassFactory::Register<vPass_SparseSyncData>("SyncSparseData"); }

void vPass_SparseSyncData::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<SparseSyncHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  _ReadColorMode(context, *header);
  context.ReadNameId("SparseComputedMipmapData", header->feedback);
}

void vPass_SparseSyncData::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<SparseSyncHeader>();
  if (!header) return;
  m_feedback = header->feedback;
  m_resources.AddResource(m_feedback);
}

void vPass_SparseSyncData::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  const vTextureResource* feedback = _FindTexture(context, m_feedback);
  vSparseTextureManager* manager = vSparseTextureManager::GetInstance();
  // As long as no sparse texture is allocated there is nothing to gather feedback for, and no
  // request is taken.
  if (!feedback || !manager || !manager->DoesAnyTextureAllocated()) return;

  const auto& desc = feedback->GetDesc();
  const vTextureClientDataType type = vTextureUtils::ComputeCompatibleFormat(desc.format);
  const uint64_t size = vTextureUtils::ComputeImageSizeInBytes({desc.width, desc.height, desc.depth}, 0, type);
  // Checked before a request is taken, so this way out has nothing to give back.
  if (size == 0) {
    ZUN::LogDefault(ZUN::kLogWarning, "%s: Readback data not available on the used texture", kLogPrefix);
    return;
  }

  constexpr uint32_t kUnitSize = vSparsePrepassRequest::kUnitSize;
  // The manager counts in units, not bytes. If a unit were 4 bytes, an image of 1024 bytes would
  // ask for 256 units.
  vSparsePrepassRequest* request = manager->GetReadBackRequest(kFeedbackChannel, frame.deviceIndex, size / kUnitSize);
  if (!request) {
    ZUN::LogDefault(ZUN::kLogWarning, "%s: No more available Readback resources", kLogPrefix);
    return;
  }

  // The size comes from the request, turned back into bytes, so that the copy matches the
  // destination the manager supplied.
  const Experimental::vReadBack::TextureDesc source{
      .texture = feedback->GetTexHandle(), .type = type, .size = request->size * kUnitSize};
  // The callback holds a bare pointer, so the request must stay alive until it has run.
  // NotifyReadBack is what ends its use.
  vGraphicsCore::ReadBack(frame.renderBatch, frame.commandCounter, source,
                          {[request] { NotifyReadBack(*request); }, request->destination});
}
