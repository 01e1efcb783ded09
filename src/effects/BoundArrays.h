#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "effects/vEffectDesc.h"
#include "graphics/vShader.h"

/// The sizes written after a declared name, "Maps[4][N]" {"4", "N"}.
std::vector<std::string_view> WrittenSizes(std::string_view name);

/// A size as GLSL writes a number, decimal or hexadecimal; nullopt for anything else. Saturates past 64 bits.
std::optional<uint64_t> ReadSize(std::string_view text);

/// Leaves out of `desc`, read from `path`, each array of bound resources whose written sizes hold more than
/// vShader::kMaxBoundArrayElements, and tells each with its file and element. The shaders that read it then do not compile, and
/// the effect draws as the error effect.
void LeaveOutHugeBoundArrays(vEffectDesc& desc, const char* path);
