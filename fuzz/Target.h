#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

class Harness;

/// A file given to a target.
struct Input {
  std::string path;
  std::string bytes;
};

/// One format that comes from outside.
struct Target {
  enum class Syntax { Binary, XML, JSON };

  const char* name;
  Syntax syntax;
  /// Glob patterns, from the root of the checkout, for the shipped files of this format.
  std::vector<const char*> seeds;
  /// Takes one input through the real loader, uses what was loaded, and leaves the engine as it was.
  /// True if the input was accepted.
  bool (*run)(Harness& harness, std::string_view input);
  /// Further seeds that the target puts together from shipped files, or null.
  std::vector<Input> (*compose)() = nullptr;
};

/// Each is defined in its file under targets/.
extern const Target kEffect, kClientEffect, kConstantBuffer, kMaterial, kPassSystem, kConfig, kShaderCache,
    kShaderArchive, kTexture, kSpirvWords;

std::span<const Target* const> GetTargets();

/// The files that match a glob pattern, from the root of the checkout.
std::vector<Input> ReadInputs(const std::string& pattern);
/// The target's seeds, and the files under fuzz/inputs/<name>: further seeds, and inputs that once showed a fault.
std::vector<Input> ReadInputs(const Target& target);

/// Runs the target and commits what it has recorded. Ends the process at a message of the validation layer.
bool Run(const Target& target, Harness& harness, std::string_view input);

}  // namespace fuzz
