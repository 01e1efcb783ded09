#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glslang {
class TIntermediate;
}

namespace gfx {

/// What a client stage's parsed tree shows of the rules of client code (ClientCode.h): the extensions and pragmas it
/// asks for, and which functions are the engine's addressing ones.
struct ClientTreeVerdict {
  /// The first rule broken, or nothing.
  std::optional<std::string> broken;
  /// The functions that the engine's addressing sections define, by their names with parameter types, as SPIR-V names
  /// them.
  std::vector<std::string> addressingFunctions;
};

/// Checks the tree of a client stage. The engine's addressing functions are known by where they stand among the
/// stage's definitions, between the markers whose names begin with `markerName` (see VulkanGlsl::markerName): client
/// text cannot name the markers, and `#line` changes no order, so a client's function is never taken for the engine's.
/// The host takes this list from the compiler's process as a claim to prove (EngineAddressing.h).
/// Part of the front end: it runs where glslang does.
ClientTreeVerdict CheckClientTree(const glslang::TIntermediate& tree, std::string_view markerName,
                                  std::span<const char* const> engineExtensions);

}  // namespace gfx
