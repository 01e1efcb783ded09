/*
 * Clears a framebuffer and describes a view's objects for drawing, with no draw call in its own
 * methods. _Create sets up the view and the framebuffer, _Prepare writes the view, colour mode and
 * state group to the pass description, and _ExecutePass binds and unbinds the framebuffer.
 */
#include "passes/types/vPass_RenderClipMapAndData.h"

#include "passes/vPassAuthoring.h"

void vPass_RenderClipMapAndData::Register() { vPassFactory::Register<vPass_RenderClipMapAndData>("RenderClipMapAndData"); }

void vPass_RenderClipMapAndData::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<Header>();
  if (!header) return;
  _ReadView(context, *header);
  _ReadFramebuffer(context, *header);
}

// "ColorMode" applies to the clear colour alone; the objects are drawn as Linear.
void vPass_RenderClipMapAndData::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<Header>();
  if (!header) return;
  _CreateView(context, *header);
  _CreateFramebuffer(context, *header);
}

void vPass_RenderClipMapAndData::_Prepare(vExecuteContext& context) const {
  m_view.FillPassDesc(context);
  // Written after FillPassDesc, so these two values stand whatever that call puts in the
  // description.
  context.passDesc->colorMode = GetColorMode();
  context.passDesc->stateGroup = m_stateGroupId;
}

void vPass_RenderClipMapAndData::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  frame.camera = _GetCamera(frame, m_cameraIndex);
  // Binding records the clear.
  vPushContext::BindAutoFramebuffer(context, 0);
  vPushContext::UnbindAutoFramebuffer(context, 0);
}
