#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/vShaderConcatenation.h"

namespace glslang {
class TIntermediate;
}

namespace gfx {

/// What a client stage's parsed tree shows of the rules of client code (ClientCode.h): the extensions and pragmas it
/// asks for, and where it converts between integers and references.
struct ClientTreeVerdict {
  /// The first rule broken, with its place, or nothing.
  std::optional<std::string> broken;
  /// The functions that the engine's addressing sections define, by their names with parameter types, as SPIR-V names
  /// them.
  std::vector<std::string> addressingFunctions;
};

/// Checks the tree of a client stage whose source has these sections. Part of the front end: it runs where glslang
/// does.
ClientTreeVerdict CheckClientTree(const glslang::TIntermediate& tree,
                                  std::span<const vShaderConcatenation::Section> sections,
                                  std::span<const char* const> engineExtensions);

}  // namespace gfx
