/*
 * Fills the shader builder's cache from the input, then dumps and clears it even if filling
 * failed; only the status of the filling decides acceptance.
 */
#include "Harness.h"
#include "Target.h"
#include "shaders/vShaderBuilder.h"

namespace fuzz {
namespace {

bool BuildFromCacheFile(Harness& harness, std::string_view input) {
  vShaderBuilder& builder = *vShaderBuilder::Instance();
  const vStatus status = builder.InitCache(harness.Files().Write("config/Fuzzed.js", input).c_str());
  builder.DumpCache(harness.Files().PathOf("Dumped.js").c_str());
  builder.ClearCache();
  return Succeeded(status);
}

}  // namespace

const Target kShaderCache = {"shader-cache", Target::Syntax::JSON, {}, BuildFromCacheFile};

}  // namespace fuzz
