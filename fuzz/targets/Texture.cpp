#include "Harness.h"
#include "Target.h"
#include "core/vTextureResource.h"

namespace fuzz {
namespace {

/// The loader tells DDS from PNG by the contents.
bool LoadTexture(Harness& harness, std::string_view input) {
  harness.Files().Write("textures/Fuzzed.dds", input);
  const auto texture = Harness::Load<vTextureResource>("Texture");
  return texture && texture->GetTexHandle();
}

}  // namespace

const Target kTexture = {
    "texture", Target::Syntax::Binary, {"data/textures/*.dds", "examples/showcases/*/textures/*.png"}, LoadTexture};

}  // namespace fuzz
