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
};

/// What every stage's prologue enables.
std::span<const char* const> EngineExtensions(vShader::Stage stage);

/// Adds the version, extensions and macros, and bridges what the engine's GLSL assumes of OpenGL.
VulkanGlsl ToVulkanGlsl(const FrontEndRequest& source);

}  // namespace gfx
