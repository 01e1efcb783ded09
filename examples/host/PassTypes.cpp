/*
 * Registers the pass types of the example host by calling the static Register of each included
 * pass class. The calls stand in the order of the includes, which makes the two lists easy to
 * compare. The function keeps no state of its own and works only through those calls.
 */
#include "host/Engine.h"
#include "passes/types/vPass_Blit.h"
#include "passes/types/vPass_Clear.h"
#include "passes/types/vPass_ClearBuffer.h"
#include "passes/types/vPass_ComputeShader.h"
#include "passes/types/vPass_CreateBVH.h"
#include "passes/types/vPass_DebugShadows.h"
#include "passes/types/vPass_DrawText.h"
#include "passes/types/vPass_EvalDLSS.h"
#include "passes/types/vPass_GPGPU.h"
#include "passes/types/vPass_GPUPickingReadback.h"
#include "passes/types/vPass_GenerateMips.h"
#include "passes/types/vPass_MemoryBarrier.h"
#include "passes/types/vPass_Occlusion.h"
#include "passes/types/vPass_OpenVRMirror.h"
#include "passes/types/vPass_OpenVRStencil.h"
#include "passes/types/vPass_OpenVRSubmit.h"
#include "passes/types/vPass_OpenVRSubmitSLI.h"
#include "passes/types/vPass_OpenVRWaitGetPoses.h"
#include "passes/types/vPass_Profiling.h"
#include "passes/types/vPass_Render2DQuad.h"
#include "passes/types/vPass_RenderClipMapAndData.h"
#include "passes/types/vPass_RenderCurveClippingData.h"
#include "passes/types/vPass_RenderDOFBokeh.h"
#include "passes/types/vPass_RenderFullscreen.h"
#include "passes/types/vPass_RenderGPUSectionProfile.h"
#include "passes/types/vPass_RenderSceneGraph.h"
#include "passes/types/vPass_RenderShadowMap.h"
#include "passes/types/vPass_Resolve.h"
#include "passes/types/vPass_SensorRootViewDecl.h"
#include "passes/types/vPass_SensorUpdate.h"
#include "passes/types/vPass_SparseSyncData.h"
#include "passes/types/vPass_TechViz.h"
#include "passes/types/vPass_TraceRays.h"

namespace example {

// A further pass type takes two edits, an include above and a call here; with the include alone,
// it would compile but stay unregistered. Nothing is returned, so Engine::Start has no result to
// test at this step, unlike the renderer's Initialize just before it.
void RegisterPassTypes() {
  vPass_Blit::Register();
  vPass_Clear::Register();
  vPass_ClearBuffer::Register();
  vPass_ComputeShader::Register();
  vPass_CreateBVH::Register();
  vPass_DebugShadows::Register();
  vPass_DrawText::Register();
  vPass_EvalDLSS::Register();
  vPass_GPGPU::Register();
  vPass_GPUPickingReadback::Register();
  vPass_GenerateMips::Register();
  vPass_MemoryBarrier::Register();
  // OcclusionCS depends on this type, as a layer that uses it needs an "Occlusion" pass after the
  // passes that skip hidden nodes.
  vPass_Occlusion::Register();
  vPass_OpenVRMirror::Register();
  vPass_OpenVRStencil::Register();
  vPass_OpenVRSubmit::Register();
  vPass_OpenVRSubmitSLI::Register();
  vPass_OpenVRWaitGetPoses::Register();
  vPass_Profiling::Register();
  vPass_Render2DQuad::Register();
  vPass_RenderClipMapAndData::Register();
  vPass_RenderCurveClippingData::Register();
  vPass_RenderDOFBokeh::Register();
  vPass_RenderFullscreen::Register();
  vPass_RenderGPUSectionProfile::Register();
  // The minimal example registers this type alone, which is enough for its single layer with the
  // action "RenderSceneGraph".
  vPass_RenderSceneGraph::Register();
  vPass_RenderShadowMap::Register();
  vPass_Resolve::Register();
  vPass_SensorRootViewDecl::Register();
  vPass_SensorUpdate::Register();
  vPass_SparseSyncData::Register();
  vPass_TechViz::Register();
  vPass_TraceRays::Register();
}

}  // namespace example
