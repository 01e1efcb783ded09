/*
 * Creates a context's materials from their effects, then gives them their techniques and options
 * in a second step. The constructor only creates, and leaves null whatever has no effect; Prepare
 * configures the whole set once.
 */
#include "frame/occlusion/Materials.h"

#include <algorithm>

#include "core/vResourceManager.h"
#include "graphics/vRenderEngineConfig.h"

namespace vOcclusionSystem {
namespace {

Materials::Material CreateMaterial(const char* effectName) {
  vResourceManager* manager = vResourceManager::GetInstance();
  auto* effect = manager ? dynamic_cast<vEffect*>(manager->Get("Effect", effectName)) : nullptr;
  return effect ? vMaterial::CreateInstance(effect) : nullptr;
}

}  // namespace

Materials::Materials() : worldView(CreateMaterial("WorldView")) {
  for (View& view : views)
    view = {CreateMaterial("Occlusion"), CreateMaterial("Occlusion"), CreateMaterial("OcclusionPackResult")};
}

void Materials::Prepare() {
  const auto isWhole = [](const View& view) { return view.occlusion && view.debugBoxes && view.pack; };
  // With one material missing none is configured and isPrepared stays false, which makes Execute
  // stop before it dereferences any of them.
  if (isPrepared || !worldView || !std::ranges::all_of(views, isWhole)) return;
  isPrepared = true;

  for (const View& view : views) {
    view.occlusion->SetTechnique("Default");
    view.debugBoxes->SetTechnique("DebugBoxes");
    view.pack->SetTechnique("Default");
  }
  views.back().occlusion->EnableOption("StereoOcclusion");
  views.back().debugBoxes->EnableOption("StereoOcclusion");

  worldView->SetTechnique("Default");
  // ComputeWorldViews derives its group count from the same constant, so shader and dispatch agree
  // on the slots that a group covers.
  worldView->EnableOption("V_LOCAL_SIZE_X", kLocalSize);
  const vRenderEngineConfig* config = vRenderEngineConfigManager::GetInstance();
  if (config && config->IsWeirdNvidiaBugAsked()) worldView->EnableOption("V_WEIRD_BUG");
}

}  // namespace vOcclusionSystem
