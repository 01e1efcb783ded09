/*
 * Turns the request's curve clipping input into records for the culling pass's camera and uploads
 * them to a named buffer. Read and _Create carry the buffer's name id from the header to m_buffer,
 * and the work itself is done in _ExecutePass.
 */
#include "passes/types/vPass_RenderCurveClippingData.h"

#include "frame/vFilterService.h"
#include "frame/vRequestOptions.h"
#include "passes/vPassAuthoring.h"

struct vPass_RenderCurveClippingData::Header : vClippingPassBase::Header {
  uint32_t buffer = 0;
};

void vPass_RenderCurveClippingData::Register() {
  vPassFactory::Register<vPass_RenderCurveClippingData>("RenderCurveClippingData");
}

void vPass_RenderCurveClippingData::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<Header>();
  if (!header) return;
  _ReadView(context, *header);
  context.ReadNameId("CurveClippingData", header->buffer);
}

void vPass_RenderCurveClippingData::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<Header>();
  if (!header) return;
  _CreateView(context, *header);
  m_buffer = header->buffer;
  m_resources.AddResource(m_buffer);
}

void vPass_RenderCurveClippingData::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  if (!frame.options || !frame.cullingPass) return;
  frame.camera = frame.cullingPass->camera.Get();

  vFilterService::Stream& records = frame.options->curveClippingRecords;
  // The records live in the request options. With no input they are kept and uploaded as they
  // stand; with input they are cleared first, so old records don't mix with the new ones.
  if (!frame.options->curveClippingInput.IsEmpty()) {
    records.Clear();
    vFilterService::TransformCurveClippingData(frame.options->curveClippingInput, frame.options->curveClippingMatrices,
                                               frame.camera->GetViewMatrix(), records);
  }
  const vPassRuntimeResource* resource = _FindResource(context, m_buffer);
  // With no records this pass leaves the buffer as it is.
  if (records.IsEmpty() || !resource || !resource->GetBuffer()) return;
  vGraphicsCore::ResizeBuffer(nullptr, resource->GetBuffer(), records.Data(), records.Count() * sizeof(records[0]));
}
