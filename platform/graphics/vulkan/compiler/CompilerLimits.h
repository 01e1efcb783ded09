#pragma once

#include <chrono>
#include <cstdint>

namespace gfx {

/// What compiling one client stage may take. No real effect comes near them: the largest of the engine's and the
/// showcases' take a few megabytes and milliseconds (see docs/effects.md); past them, glslang, which was not written
/// for hostile input, would take the host down. The compiler's own process holds to them.
namespace compiler_limits {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSlowerBuild = 3;  // the sanitizers' code, the compiler's included, runs several times slower
#else
constexpr int kSlowerBuild = 1;
#endif

/// Of the processor's time, which a busy machine does not shorten.
constexpr std::chrono::seconds kTime = std::chrono::seconds(2) * kSlowerBuild;
/// From the request to its result, in the host's clock: a process that takes longer is stopped however busy the
/// machine is.
constexpr std::chrono::seconds kWaitTime = std::chrono::seconds(5) * kSlowerBuild;
/// Of the compiler process's address space.
constexpr uint64_t kMemoryBytes = uint64_t{1} << 30;
/// Of the thread that compiles.
constexpr uint64_t kStackBytes = uint64_t{8} << 20;
/// What a stage's macros may make of its text (MacroExpansion.h), weighed before glslang's preprocessor, which has no
/// limit of its own, expands them: tokens added up, how deep macros may nest in macros, and the steps of weighing.
constexpr uint64_t kExpandedTokens = 1 << 20;
constexpr uint32_t kMacroDepth = 64;
constexpr uint64_t kMacroSteps = 1 << 24;
/// How deep expressions and statements may nest, counted in the parsed tree before anything walks it.
constexpr uint32_t kNestingDepth = 1000;
/// How deep calls may go below a stage's entry point, and what its code may weigh with every call written out in it
/// (SpirvCodeCost.h), which is what the device's compiler makes of it in the host: past them, creating the stage's
/// pipeline would stall the host for seconds.
constexpr uint32_t kCallDepth = 64;
constexpr uint64_t kCodeCost = 1 << 17;
/// How deep a stage's branches and loops may nest, its calls written out: the software device's compiler, in the host,
/// recurses for each and ended the host (status 139) at 90 nested `if`s, where 80 drew. The host weighs it on the
/// module (SpirvCodeCost.h).
constexpr uint32_t kBranchNesting = 48;
/// Of the variables that each invocation of a stage holds (CountOwnVariableBytes), which the device's compiler, in the
/// host, would otherwise lay out however large they are.
constexpr uint64_t kOwnVariableBytes = 64 << 10;
/// Of the module that a compiler's process returns for a client stage, far more than any that we know (the largest that
/// we ship has 6,600): each of the host's checks reads the whole module, and a process taken over that sent one of 15
/// million no-operations, within a reply's frame, held the host for 10 s and took 5 GB. One just under this takes it
/// about 0.6 s and 65 MB.
constexpr size_t kModuleWords = size_t{1} << 18;

}  // namespace compiler_limits

}  // namespace gfx
