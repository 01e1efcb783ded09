#include "Harness.h"
#include "Target.h"

namespace fuzz {
namespace {

bool LoadClientEffect(Harness& harness, std::string_view input) {
  // Version 0 is refused unread under a name that is not on its white list.
  const bool isLegacy = input.find("<VERSION>0") != input.npos;
  const char* name = isLegacy ? "LegacyShaded" : Harness::kName;
  harness.Files().Write(isLegacy ? "legacy-effects/LegacyShaded.xml" : "client-effects/Fuzzed.xml", input);

  const bool accepted = Harness::Prepare(Harness::Load<vEffect>(isLegacy ? "PQOVA_0" : "PQOVA_1", name).Get());
  Harness::ForgetEffects(name);
  return accepted;
}

}  // namespace

const Target kClientEffect = {
    "client-effect",
    Target::Syntax::XML,
    {"data/client-effects/*.xml", "data/legacy-effects/*.xml", "examples/showcases/*/client-effects/*.xml"},
    LoadClientEffect};

}  // namespace fuzz
