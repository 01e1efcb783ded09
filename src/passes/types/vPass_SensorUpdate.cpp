/*
 * Hands the render size and the frame's cameras to the pass-through context and then pushes the
 * render loop, all in _Prepare.
 */
#include "passes/types/vPass_SensorUpdate.h"

#include "passes/vPassAuthoring.h"
#include "passes/vPassThroughFactory.h"

void vPass_SensorUpdate::Register() { vPassFactory::Register<vPass_SensorUpdate>("SensorUpdate"); }

void vPass_SensorUpdate::Read(const vPassReadContext& context) { context.AppendPassWithoutHeader(); }

void vPass_SensorUpdate::_Prepare(vExecuteContext& context) const {
  const vPushContext& frame = *context.pushContext;
  if (!frame.passThroughContext) return;
  VRENDER_PROFILE_SCOPE("SensorUpdate");
  frame.passThroughContext->SetRenderSize(
      {frame.passSystemRuntime->GetWidth(0), frame.passSystemRuntime->GetHeight(0)});
  PushContextCameras(*frame.passThroughContext, frame.cameras);
  // Pushed last, so that the context already holds this frame's size and cameras when the loop is
  // queued.
  vGraphicsCore::PushRenderLoop(frame.deviceIndex, frame.passThroughContext);
}
