#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gfx {

/// The ray payloads of a stage, each by the type that its code gives it, spelled as in GLSL ("vec4", "int[2]",
/// "{float, vec3}"): a hit stage writes its incoming payload as that type, into the variable that the stage which
/// traced the ray passed, so the two must have one type, or the hit stage writes past the tracer's.
struct RayPayloads {
  /// Of every traceRayEXT of the stage, each type once.
  std::vector<std::string> traced;
  /// Nothing where the stage takes none.
  std::optional<std::string> incoming;
};

/// Of a module that the host compiled or read; what it cannot tell of a type reads "?", which no type matches.
RayPayloads FindRayPayloads(std::span<const uint32_t> words);

}  // namespace gfx
