/*
 * Lists the showcases by name with a function that creates each, and supplies the default culling
 * system and scene that a showcase gets unless it overrides them.
 */
#include "demo/Showcase.h"

#include "demo/Subjects.h"
#include "demo/showcases/ClientEffectShowcase.h"
#include "demo/showcases/HeadsetShowcase.h"
#include "demo/showcases/OcclusionShowcase.h"
#include "demo/showcases/PostShowcase.h"
#include "demo/showcases/RayTraced.h"
#include "demo/showcases/SectionShowcase.h"
#include "demo/showcases/ShadowsShowcase.h"
#include "frame/vNullCS.h"

namespace example {
namespace {

// Gives each class a plain function of the same signature, which a constant table can point to.
// The result converts to a pointer to the base, whose virtual destructor makes deletion through it
// correct.
template <class Kind>
std::unique_ptr<Showcase> Create() {
  return std::make_unique<Kind>();
}

// The order matters, since the first entry is the default.
constexpr ShowcaseEntry kShowcases[] = {
    {"forward", Create<Showcase>},
    {"raytraced", Create<RayTraced>},
    {"client-effect", Create<ClientEffectShowcase>},
    {"shadows", Create<ShadowsShowcase>},
    {"section", Create<SectionShowcase>},
    {"headset", Create<HeadsetShowcase>},
    {"occlusion", Create<OcclusionShowcase>},
    {"upscaled", Create<Showcase>},
    {"post", Create<PostShowcase>},
};

}  // namespace

std::span<const ShowcaseEntry> GetShowcases() { return kShowcases; }

vNode3DCS* Showcase::CreateCullingSystem() { return vNullCS::CreateInstance(); }

void Showcase::BuildScene(Stage& stage, const Options& options) {
  if (options.model.empty())
    BuildAssembly(stage);
  else
    LoadModel(stage, options.model);
  // The negative y sends the light downwards. AddSun normalizes the direction, so its length has
  // no effect on the power.
  stage.AddSun({0.65f, -0.75f, -0.45f}, {1.0f, 0.94f, 0.85f}, 2.6f);
  stage.AddSun({-0.7f, -0.4f, 0.6f}, {0.6f, 0.75f, 1.0f}, 0.8f);
}

}  // namespace example
