#pragma once

#include <span>
#include <string>

#include "graphics/vulkan/spirv/GlslFrontEnd.h"

namespace gfx {

/// A stage's text as glslang gets it. The body has the same lines as the source.
struct VulkanGlsl {
  /// glslang numbers the strings of a stage from 0, in this order: where it places code, it names the string.
  static constexpr int kBodyString = 1;

  std::string prologue;
  std::string body;
  std::string epilogue;
  /// Of a client's stage: what the names of the globals that mark the engine's addressing sections begin with. Each
  /// section lies between the initialiser of one named so and "Begins", and that of one named so and "Ends"; client
  /// text cannot know the name, which changes from one compilation to the next. (Uncalled functions would leave the
  /// tree; initialisers stay in it, in the order of the text.)
  std::string markerName;
};

/// What every stage's prologue enables.
std::span<const char* const> EngineExtensions(vShader::Stage stage);

/// Adds the version, extensions and macros, and bridges what the engine's GLSL assumes of OpenGL.
VulkanGlsl ToVulkanGlsl(const FrontEndRequest& source);

/// A compiler's message of a stage with the names that its text used: the stage's own `main` is compiled under
/// another name, inside the engine's, and "'vrSourceMain' : function already has a body" is of a second `main`.
std::string NameMainAsWritten(std::string message);

}  // namespace gfx
