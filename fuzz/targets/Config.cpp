#include "Harness.h"
#include "Target.h"
#include "effects/client/ClientConfig.h"
#include "shaders/vShaderBuilder.h"
#include "support/EnvironmentScope.h"

namespace fuzz {
namespace {

void RestartBuilder() {
  vShaderBuilder::DestroyInstance();
  vShaderBuilder::CreateInstance();
}

/// The same text is each of the three configurations, whose keys do not overlap.
bool UseConfig(Harness& harness, std::string_view input) {
  // A configuration may name a file to write in the temporary directory. Keep that inside the scratch folder.
  if (input.find("..") != input.npos) return false;
  const test::EnvironmentScope temporary("TMPDIR", harness.Files().Path());

  for (const char* name : {"ShaderBuilder", "PQOVA0Config", "PQOVA1Config"}) {
    harness.EngineData().Write(std::string("config/") + name + ".js", input);
  }
  ReloadClientConfigs();
  RestartBuilder();
  vShaderBuilder::Instance()->PrebuildStartupCache();

  Harness::Load<vEffect>("PQOVA_0", "LegacyShaded");
  const bool accepted = Harness::Prepare(Harness::Load<vEffect>("PQOVA_1", "Contours").Get());
  Harness::ForgetEffects();
  return accepted;
}

}  // namespace

const Target kConfig = {"config", Target::Syntax::JSON, {"data/config/*.js"}, UseConfig};

}  // namespace fuzz
