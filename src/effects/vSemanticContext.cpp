/*
 * Fills a semantic context from a push context; most fields are copied, but the camera collections
 * and the pass-through context are borrowed by address, so the push must outlive their use.
 */
#include "effects/vSemanticContext.h"

#include "frame/vPushContext.h"
#include "frame/vRequestOptions.h"
#include "graphics/vRasterizerManager.h"

void vSemanticContext::CreateFromPushContext(const vPushContext& push, vSemanticContext& context) {
  context.renderingOptions = push.options;
  context.passThroughContext = push.passThroughContext.get();
  context.pushReference = push.pass;
  context.pushData = push.lightCullingPass;
  context.reserved = nullptr;
  context.camera = nullptr;
  context.pushData2 = push.semanticArg3;
  context.leftCamera = push.leftEyeCamera;
  context.rightCamera = push.rightEyeCamera;
  context.resourceBatch = push.resourceBatch;
  context.occlusionContext = push.occlusionContext;
  context.cameras = &push.cameras;
  context.pushTable = &push.cullingCameras;
  context.worldMatrix = {};
  context.deltaTime = push.semanticFloat;

  // Without a runtime the viewport is 0 by 0, so a reader that divides by it must check first.
  const vPassSystemRuntime* runtime = push.passSystemRuntime;
  context.viewportWidth = runtime ? static_cast<float>(runtime->GetWidth(0)) : 0.0f;
  context.viewportHeight = runtime ? static_cast<float>(runtime->GetHeight(0)) : 0.0f;

  context.stereo = push.stereo;
  // Stereo with `s_SLIVR` at 0 gives `stereo` but not `multiView`.
  context.multiView = push.stereo && vRasterizerManager::s_SLIVR != 0;
}
