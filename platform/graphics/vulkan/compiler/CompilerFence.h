#pragma once

#include <string_view>

#include "graphics/vulkan/spirv/GlslFrontEnd.h"

namespace gfx {

/// Compiles client stages in the engine's compiler process (`vrender-compiler`), where a crash, a hang or a memory
/// blow-up of glslang cannot take the host down, behind the limits of CompilerLimits.h. Processes stay up between
/// stages, one for each caller that compiles at the same time, and a new one replaces each that ends.
/// The process is found next to the module that holds the engine, or where the engine's package installs it.
/// Any thread.
namespace CompilerFence {

/// The result, which the host checks before use. A stage that the process cannot finish (it passed a limit, crashed,
/// or could not start) comes back as Outcome::PassedLimit, its message naming why.
FrontEndResult Compile(const FrontEndRequest& request);

/// Sees each stage that the process could not finish, with why: the fuzzer reports it as a finding. Set it before
/// anything compiles.
using LimitWitness = void (*)(std::string_view why);
void SetLimitWitness(LimitWitness witness);

/// Plays a process taken over, for tests of the host's checks: it may change each result of a process before the host
/// sees it. Set it before anything compiles.
using Takeover = void (*)(const FrontEndRequest& request, FrontEndResult& result);
void SetTakeover(Takeover takeover);

/// Starts a process ahead of the first client stage, so that the stage does not wait for it. Any thread.
void Prewarm();

}  // namespace CompilerFence

}  // namespace gfx
