/*
 * Writes the input as a material file, loads it and prepares it; loading alone decides acceptance,
 * as the result of preparing is not looked at.
 */
#include "Harness.h"
#include "Target.h"

namespace fuzz {
namespace {

bool LoadMaterial(Harness& harness, std::string_view input) {
  harness.Files().Write("materials/Fuzzed.json", input);
  const auto material = Harness::Load<vMaterial>("Material");
  if (!material) return false;
  Harness::Prepare(*material);
  return true;
}

}  // namespace

const Target kMaterial = {
    "material", Target::Syntax::JSON, {"data/materials/*.json", "examples/showcases/*/materials/*.json"}, LoadMaterial};

}  // namespace fuzz
