#include "demo/showcases/PostShowcase.h"

#include "kernel/vProfilerManager.h"

namespace example {

void PostShowcase::BuildScene(Stage& stage, const Options& options) {
  Showcase::BuildScene(stage, options);
  constexpr double kDepth = 30;
  // From close by and low down, the assembly reaches well before and behind the plane of focus.
  if (options.model.empty()) stage.Frame({{0, 0.65f, 0}, 2.3f}, {-0.35, -0.45, -0.8}, kDepth);

  // The lens is focused a little before the subject's centre.
  const ZUN::vVec3d centre = stage.camera->GetViewMatrix().TransformPoint(ZUN::vVec3d(stage.subject.center));
  const float focusDistance = static_cast<float>(-centre.z) - 0.47f * stage.subject.radius;
  stage.options.parameters[ZUN::HashName("FocusDistance")] = {vEffectParameter::Type::Float, 0};
  stage.options.parameterData.Append(&focusDistance, sizeof focusDistance);

  // The overlay's line about the GPU is left out: it is wider than the picture.
  using ZUN::vProfilerManager;
  if (vProfilerManager* profiler = vProfilerManager::GetInstance())
    profiler->SetDisplayFlags(vProfilerManager::kDisplayFrameRate | vProfilerManager::kDisplayCullingRenderTime);
}

}  // namespace example
