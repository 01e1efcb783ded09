#pragma once

#include <string>

#include "support/TempDir.h"

// Writers of the small effect files that tests of effects and materials need.
namespace test::fx {

std::string Element(const std::string& tag, const std::string& content);
/// An element that starts with a NAME.
std::string Named(const std::string& tag, const std::string& name, const std::string& content = "");

std::string Uniform(const std::string& name, const std::string& type, const std::string& defaultValue = "");
std::string ColorUniform(const std::string& name, const std::string& type, const std::string& defaultValue = "");
std::string ArrayUniform(const std::string& name, const std::string& type, int count);
std::string SemanticUniform(const std::string& name, const std::string& type, const std::string& semantic);
/// Writes a constant-buffer file, whose members shaders reach as "u<name>.<member>". Returns an effect's reference to
/// it.
std::string WriteConstants(const TempDir& files, const std::string& name, const std::string& uniforms);

/// A 2D texture; `secondaryType` is "color" or "value".
std::string Texture(const std::string& name, const std::string& secondaryType = "value", const std::string& more = "");
std::string Assignment(const std::string& texture, const std::string& samplerState);

/// A technique with one pass, "Default", that runs the shader of `WriteEffect`.
std::string Technique(const std::string& name, const std::string& effect, const std::string& passContent = "");

/// Writes an effect and its shader, which takes positions as clip coordinates and outputs the vec4 expression `color`.
/// Without techniques in `content`, it gets one named "Default". Returns the effect's path.
std::string WriteEffect(const TempDir& files, const std::string& name, const std::string& content,
                        const std::string& color = "vec4(1.0)");

}  // namespace test::fx
