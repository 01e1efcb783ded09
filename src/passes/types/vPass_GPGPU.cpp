/*
 * Lets the objects owned by the frame record their own GPU work, with memory barriers between
 * them. _Create fills m_settings from the header; _PushCullingPasses and _Prepare apply it to the
 * view and the pass description, and _ExecutePass hands the same settings to each object.
 */
#include "passes/types/vPass_GPGPU.h"

#include "passes/vPassAuthoring.h"

namespace {

struct GPGPUHeader : vPassHeader {
  vSortOrder::Type sortOrder = vSortOrder::FrontToBack;
  vPassView::Header view;
  uint32_t cameraIndex = 0;
};

void RecordFullBarrier(vPushContext& frame) {
  vGraphicsCore::__faststorefence(frame.renderBatch, frame.NextCommandId(), vMemoryBarrier::All);
}

}  // namespace

void vPass_GPGPU::Register() { vPassFactory::Register<vPass_GPGPU>("GPGPU"); }

void vPass_GPGPU::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<GPGPUHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  _ReadColorMode(context, *header);
  vPassView::Read(context, header->view);
  (void)_ReadSortOrder(context, "Sort", header->sortOrder);
  context.Read("CameraIndex", header->cameraIndex);
}

void vPass_GPGPU::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<GPGPUHeader>();
  if (!header) return;
  _CreateCommon(context, *header);
  _CreateColorMode(*header);
  m_settings.view.Create(context, header->view);
  m_settings.sortOrder = header->sortOrder;
  m_settings.cameraIndex = header->cameraIndex;
}

void vPass_GPGPU::_PushCullingPasses(vPushContext& context) const {
  vCullingPass* view = _AddCullingPass(context, m_settings.cameraIndex);
  if (!view) return;
  m_settings.view.FillCullingPass(*view);
  view->sortOrder = m_settings.sortOrder;
  view->blend = m_settings.blend;
  view->rasterizer = m_settings.rasterizer;
  view->depthStencil = m_settings.depthStencil;
}

void vPass_GPGPU::_Prepare(vExecuteContext& context) const {
  m_settings.view.FillPassDesc(context);
  context.passDesc->colorMode = GetColorMode();
}

void vPass_GPGPU::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  frame.camera = _GetCamera(frame, m_settings.cameraIndex);
  // Counted even when there is no object, so the number handed to FinishGPUWork tells executions
  // of this pass apart, not batches of work.
  ++m_executionCount;
  if (frame.ownedObjects.empty()) return;
  for (const auto& object : frame.ownedObjects) {
    if (!object) continue;
    object->RecordGPUWork(context, m_settings);
    // Placed between the two calls so that what RecordGPUWork wrote is visible to commands
    // recorded by FinishGPUWork.
    RecordFullBarrier(frame);
    object->FinishGPUWork(context, m_executionCount);
  }
  // Covers what the last FinishGPUWork recorded, for the commands that follow this pass.
  RecordFullBarrier(frame);
}
