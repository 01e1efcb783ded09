/*
 * Turns the lights of a rendering request into shader values. Small functions pack one light into
 * a vVec4f, and WriteLights, instantiated with a light list and one of these functions, copies the
 * packed values into the destination that the context describes. RegisterLightSemantics hands the
 * instances to the semantic manager under their names.
 */
#include "host/LightSemantics.h"

#include <cstring>

#include "effects/vSemanticContext.h"
#include "effects/vSemanticManager.h"
#include "scene/vRenderingOptions.h"

namespace example {
namespace {

using ZUN::vVec4f;

vVec4f Color(const vLight& light) { return {light.GetColor() * light.GetPower(), 1}; }
vVec4f SunDirection(const vLight& light) { return {-light.GetDirection().Normalized(), 0}; }
vVec4f SpotPosition(const vLight& light) {
  return {ZUN::vVec3f(light.GetPosition()), std::cos(light.GetSpotInnerAngle())};
}
vVec4f SpotDirection(const vLight& light) {
  return {light.GetDirection().Normalized(), std::cos(light.GetSpotOuterAngle())};
}

template <vRenderingOptions::LightList vRenderingOptions::*List, vVec4f (*GetValue)(const vLight&)>
void WriteLights(const vSemanticContext& context, void* destination) {
  // Without options the destination is left untouched.
  if (!context.renderingOptions) return;
  const vRenderingOptions::LightList& lights = context.renderingOptions->*List;
  // The shorter of list and destination ends the loop: 64 bytes hold 64 / 16 = 4 elements, so a
  // fifth light is dropped.
  for (uint32_t i = 0; i < lights.Count() && i < context.destinationSize / sizeof(vVec4f); ++i) {
    // An empty slot writes a default vector, so that the lights after it keep their index.
    const vVec4f value = lights[i] ? GetValue(*lights[i]) : vVec4f();
    std::memcpy(static_cast<std::byte*>(destination) + i * sizeof value, &value, sizeof value);
  }
}

}  // namespace

void RegisterLightSemantics() {
  constexpr auto kSuns = &vRenderingOptions::lightList1;
  constexpr auto kSpots = &vRenderingOptions::lightList2;
  constexpr uint32_t kPerView = vSemanticManager::kPerView;
  vSemanticManager::RegisterSemantic("Directional.Direction", WriteLights<kSuns, SunDirection>, kPerView);
  vSemanticManager::RegisterSemantic("Directional.Color", WriteLights<kSuns, Color>, kPerView);
  vSemanticManager::RegisterSemantic("Spot.Position", WriteLights<kSpots, SpotPosition>, kPerView);
  vSemanticManager::RegisterSemantic("Spot.Direction", WriteLights<kSpots, SpotDirection>, kPerView);
  vSemanticManager::RegisterSemantic("Spot.Color", WriteLights<kSpots, Color>, kPerView);
}

}  // namespace example
