#include "Harness.h"
#include "Target.h"
#include "effects/vQOVALoader.h"

namespace fuzz {
namespace {

/// Scene effects and resource declarations are read once per path, so each needs a loader of its own.
bool LoadShared(const std::string& path, vQOVALoader::EFormat format) {
  vEffectDesc desc;
  if (Failed(vQOVALoader().LoadEffectDesc(path.c_str(), format, desc))) return false;
  const ZUN::vSmartPtr effect = vEffect::CreateInstance(desc);
  return true;
}

bool LoadEffect(Harness& harness, std::string_view input) {
  using enum vQOVALoader::EFormat;
  const std::string path = harness.Files().Write("effects/Fuzzed.xml", input);
  if (input.find("<SCENE_EFFECT") != input.npos) return LoadShared(path, SceneEffect);
  if (input.find("<SAMPLER_DECLARATIONS") != input.npos) return LoadShared(path, ResourceDeclarations);

  const bool accepted = Harness::Prepare(Harness::Load<vEffect>("Effect").Get());
  Harness::ForgetEffects();
  return accepted;
}

}  // namespace

const Target kEffect = {
    "effect", Target::Syntax::XML, {"data/effects/*.xml", "examples/showcases/*/effects/*.xml"}, LoadEffect};

}  // namespace fuzz
