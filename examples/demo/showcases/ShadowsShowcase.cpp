/*
 * Sets up a cascaded sun and a shadowed spot light, and asks for the cameras of their shadow
 * passes. The constructor registers two semantics whose writers copy shadow matrices out of the
 * rendering options. BuildScene configures the lights and the cascade distances once; PrepareFrame
 * then derives the cameras from them and from the viewer's camera, and appends them to the
 * request.
 */
#include "demo/showcases/ShadowsShowcase.h"

#include <cstring>

#include "effects/vSemanticContext.h"
#include "effects/vSemanticManager.h"
#include "scene/vShadowCamera.h"

namespace example {
namespace {

// As in showcases/shadows/layers.json.
constexpr uint32_t kCascades = 3;
constexpr uint32_t kResolution = 1024;
constexpr uint32_t kSpotShadowIndex = 1;

// Without options the destination stays untouched. The number of bytes copied has to match the
// size registered in the constructor.
void WriteCascadeProjections(const vSemanticContext& context, void* destination) {
  if (const vRenderingOptions* options = context.renderingOptions)
    std::memcpy(destination, &options->cascadeProjMatrices, sizeof options->cascadeProjMatrices);
}

void WriteWorldToSpot(const vSemanticContext& context, void* destination) {
  const vRenderingOptions* options = context.renderingOptions;
  if (!options) return;
  // A world position goes through the view first, then through the projection.
  const ZUN::vMatrix44f matrix(
      options->shadowViewMatrices[kSpotShadowIndex].Then(options->shadowProjMatrices[kSpotShadowIndex]));
  std::memcpy(destination, &matrix, sizeof matrix);
}

}  // namespace

// The demo creates its showcase before the Renderer, so both names are registered by the time the
// Renderer is constructed.
ShadowsShowcase::ShadowsShowcase() {
  vSemanticManager::RegisterSemantic("Shadow.CascadeProjections", WriteCascadeProjections, vSemanticManager::kPerView,
                                     sizeof(vRenderingOptions::cascadeProjMatrices));
  vSemanticManager::RegisterSemantic("Shadow.WorldToSpot", WriteWorldToSpot, vSemanticManager::kPerView,
                                     sizeof(ZUN::vMatrix44f));
}

void ShadowsShowcase::BuildScene(Stage& stage, const Options& options) {
  Showcase::BuildScene(stage, options);
  // The base class must have built its scene by now, since this changes the first listed light in
  // place and hands its own colour back to it.
  vLight& sun = *stage.options.lightList1[0];
  constexpr float kPenumbraTexels = 1.2f;
  vLight::DirectionalLight(sun, ZUN::vVec3f(0.85f, -0.5f, -0.3f).Normalized(), sun.GetColor(), 3.2f,
                           vLight::EShadowType::Cascaded, {}, kPenumbraTexels);

  const auto [center, radius] = stage.subject;
  const ZUN::vVec3f offset = ZUN::vVec3f(1.9f, 1.7f, -0.9f) * radius;
  const auto spot = ZUN::MakeSmartPtr<vLight>();
  // The intensity grows with the squared distance to offset an inverse-square falloff. For radius
  // 1 that is 1.8 * 7.31, about 13.2; for radius 2 it is four times as much, about 52.6.
  vLight::SpotLight(*spot, center + offset, offset.Normalized(), {0.55f, 0.75f, 1.0f}, 1.8f * offset.SquaredLength(),
                    0.4f, 0.55f, true, vLight::EShadowType::Map, {});
  stage.AddLight(spot.Get());

  // The cascades end at the subject's middle, behind it, and where its shadow is over.
  stage.options.cascadeSplitMethod = vCamera::ESplitMethod::Explicit;
  // Two splits part three cascades, and the maximum distance closes the last: radius 2 gives ends
  // at 4, 6 and 16.
  stage.options.cascadeSplitDistances = {2 * radius, 3 * radius};
  stage.options.maxShadowDistance = 8 * radius;
}

void ShadowsShowcase::PrepareFrame(Stage& stage, vRenderRequest& request) {
  vShadowCamera::ShadowParameters parameters = {.sceneCenter = stage.subject.center,
                                                .sceneRadius = 1.2f * stage.subject.radius,
                                                .cascadeCount = kCascades,
                                                .resolution = kResolution};
  const vLight& sun = *stage.options.lightList1[0];
  for (; parameters.cascadeIndex < kCascades; ++parameters.cascadeIndex) {
    const auto cascade = vShadowCamera::ComputeCamera(sun, *stage.camera, stage.options, parameters, nullptr);
    request.cameras.Append(cascade.camera);
    // Cascades that are fitted to the scene differ only in their projections.
    stage.options.shadowPassageMatrix = cascade.camera->GetViewMatrix();
    // Each turn overwrites this and the matrix above, so the last cascade's values stay in the
    // options.
    stage.options.lightNearFarDirRadius = {static_cast<float>(cascade.nearDistance),
                                           static_cast<float>(cascade.farDistance), 0, sun.GetDirRadius()};
  }
  const vLight& spot = *stage.options.lightList2[0];
  request.cameras.Append(vShadowCamera::ComputeCamera(spot, *stage.camera, stage.options, parameters, nullptr).camera);
}

}  // namespace example
