/*
 * Lists the fuzz targets, gathers their input files and runs one input through a target. A
 * target's inputs are its files under fuzz/inputs, then the matches of its seed patterns, then
 * what its compose function makes.
 */
#include "Target.h"

#include <glob.h>

#include <algorithm>
#include <iterator>

#include "graphics/vBackendManager.h"
#include "graphics/vGraphicsCore.h"
#include "kernel/vAssert.h"
#include "kernel/vReadFile.h"
#include "support/Paths.h"

namespace fuzz {

std::span<const Target* const> GetTargets() {
  static constexpr const Target* kTargets[] = {&kEffect, &kClientEffect, &kConstantBuffer, &kMaterial, &kPassSystem,
                                               &kConfig, &kShaderCache,  &kShaderArchive,  &kTexture,
                                               &kSpirvWords};
  return kTargets;
}

std::vector<Input> ReadInputs(const std::string& pattern) {
  std::vector<Input> inputs;
  glob_t found{};
  // A pattern without matches leaves the count at zero, and so gives no inputs.
  glob((test::SourceDir() / pattern).c_str(), 0, nullptr, &found);
  for (const char* path : std::span(found.gl_pathv, found.gl_pathc)) {
    // A file that cannot be read becomes an empty input and is not left out.
    inputs.push_back({path, ZUN::ReadWholeFile(path).value_or("")});
  }
  globfree(&found);
  return inputs;
}

std::vector<Input> ReadInputs(const Target& target) {
  std::vector<Input> inputs = ReadInputs(std::string("fuzz/inputs/") + target.name + "/*");
  for (const char* pattern : target.seeds) std::ranges::move(ReadInputs(pattern), std::back_inserter(inputs));
  if (target.compose) std::ranges::move(target.compose(), std::back_inserter(inputs));
  return inputs;
}

bool Run(const Target& target, Harness& harness, std::string_view input) {
  const bool accepted = target.run(harness, input);
  // Committing before the check lets messages that the commit itself raises count too.
  vGraphicsCore::Commit(0, true);
  VRENDER_VERIFY(vBackendManager::GetValidationMessageCount() == 0);
  return accepted;
}

}  // namespace fuzz
