#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "graphics/vulkan/spirv/GlslFrontEnd.h"

namespace gfx {

/// Proves that the functions which the compiler's process says are the engine's addressing code, and which the
/// allow-list therefore exempts (ClientCode.h), are that code: each must be, instruction for instruction, a function
/// that the host made itself of the engine's part of the stage, the text ahead of `clientTextStart`, compiled in the
/// host with the stage's macros (FunctionMatch.h). A process taken over through a fault in glslang can then pass no
/// code of its own off as the engine's. The host compiles each engine text once, when a stage first claims functions.
/// Returns the first claim that fails, said as "it ..." would end, or nothing. Any thread.
std::optional<std::string> ProveEngineAddressing(const FrontEndRequest& request, uint64_t clientTextStart,
                                                 const FrontEndResult& compiled);

}  // namespace gfx
