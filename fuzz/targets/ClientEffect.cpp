#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Harness.h"
#include "Target.h"
#include "graphics/vulkan/compiler/CompilerFence.h"
#include "graphics/vulkan/spirv/ClientCode.h"
#include "support/Paths.h"

namespace fuzz {
namespace {

/// The hostile sources that the inputs may name, as the tests know them.
const std::filesystem::path kHostileCode = "tests/effects/hostile/code";

bool IsEngineAddressing(std::string_view function) { return function.starts_with("SB") || function == "main("; }

/// A stage that the rules let through, yet whose code breaks them, is a finding as a crash is. This looks at the code
/// alone, without the source's sections: nothing may convert in a raster stage, and in a hit stage only the engine's
/// functions may.
void CheckAcceptedCode(vShader::Stage stage, std::span<const uint32_t> words, bool isAccepted) {
  if (!isAccepted) return;
  const auto mayConvert = [stage](std::string_view function) {
    return vShader::IsRayTracing(stage) && IsEngineAddressing(function);
  };
  if (const std::optional<std::string> rule = gfx::FindBrokenCodeRule(words, mayConvert)) {
    std::fprintf(stderr, "A client's %s got through, yet it %s\n", vShader::ShaderNames[vShader::Index(stage)],
                 rule->c_str());
    std::abort();
  }
}

/// A stage that the compiler could not finish within its limits is a finding too: the host lived, but a real effect
/// must never come near them.
void ReportPassedLimit(std::string_view why) {
  std::fprintf(stderr, "A client's stage %.*s\n", static_cast<int>(why.size()), why.data());
  std::abort();
}

void WriteHostileSources(Harness& harness) {
  for (const auto& entry : std::filesystem::directory_iterator(test::SourceDir() / kHostileCode)) {
    if (entry.path().extension() != ".glsl") continue;
    std::ifstream stream(entry.path());
    const std::string text(std::istreambuf_iterator<char>(stream), {});
    harness.Files().Write(entry.path().filename().string(), text);
  }
}

bool LoadClientEffect(Harness& harness, std::string_view input) {
  static const bool s_isWatched = [&] {
    gfx::SetClientCodeWitness(CheckAcceptedCode);
    gfx::CompilerFence::SetLimitWitness(ReportPassedLimit);
    WriteHostileSources(harness);
    return true;
  }();
  (void)s_isWatched;

  // Version 0 is refused unread under a name that is not on its white list.
  const bool isLegacy = input.find("<VERSION>0") != input.npos;
  const char* name = isLegacy ? "LegacyShaded" : Harness::kName;
  harness.Files().Write(isLegacy ? "legacy-effects/LegacyShaded.xml" : "client-effects/Fuzzed.xml", input);

  const bool accepted = Harness::Prepare(Harness::Load<vEffect>(isLegacy ? "PQOVA_0" : "PQOVA_1", name).Get());
  Harness::ForgetEffects(name);
  return accepted;
}

}  // namespace

const Target kClientEffect = {"client-effect",
                              Target::Syntax::XML,
                              {"data/client-effects/*.xml", "data/legacy-effects/*.xml",
                               "examples/showcases/*/client-effects/*.xml", "tests/effects/hostile/code/*.xml"},
                              LoadClientEffect};

}  // namespace fuzz
