/*
 * Writes the input as an archive in the scratch folder, points the installation path there and
 * asks a bundle for a few names; one that exists and yields its source is enough for acceptance.
 */
#include "Harness.h"
#include "Target.h"
#include "shaders/sources/vShaderLibraryBundle.h"
#include "support/EnvironmentScope.h"

namespace fuzz {
namespace {

bool ReadArchive(Harness& harness, std::string_view input) {
  harness.Files().Write("resources/graphic/ShadersPatch.MUVRsc", input);
  const test::EnvironmentScope installation("ZEKInstallPath", harness.Files().Path());
  vShaderLibraryBundle bundle({.extension = ".glsl", .subPaths = {"shaders"}});

  bool hasAny = false;
  for (const char* name : {"SBError", "SBFallback", "folder/SBError", "Missing"}) {
    std::string resolvedName, text;
    // `|=` does not short-circuit, so the later names are tried even after a success.
    hasAny |= bundle.Exists(name) && Succeeded(bundle.GetSource(name, resolvedName, text));
  }
  return hasAny;
}

}  // namespace

const Target kShaderArchive = {"shader-archive", Target::Syntax::Binary, {}, ReadArchive};

}  // namespace fuzz
