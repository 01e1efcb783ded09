#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "graphics/vShader.h"

namespace gfx {

/// Boolean specialisation constants of every stage that can be the last before the rasteriser.
enum class StageSwitch : uint32_t {
  RemapDepth = 1000,  ///< Turn the engine's clip depth, -1 to 1, into Vulkan's 0 to 1.
  DrawsPoints,        ///< Give points a size of 1, unless the shader sets its own.
};

struct GlslSource {
  vShader::Stage stage = vShader::Stage::Vertex;
  std::string_view name;
  std::string_view text;
  std::span<const vShader::Macro> macros;
  const vShaderConcatenation* sections = nullptr;  ///< Optional: locates the messages.
};

/// Compiles one stage on its own, or logs why not. Raster and compute stages may be in the OpenGL dialect. Bindings
/// and locations stay as the source gave them, or absent, until the stage is linked.
std::optional<std::vector<uint32_t>> CompileGlsl(const GlslSource& source);

/// Takes what a stage gave, by its index among the sources, or nothing where it was refused.
using AcceptedStage = std::function<void(size_t index, std::optional<std::vector<uint32_t>> words)>;

/// Compiles several stages as CompileGlsl does each, their messages in their order. Where the host may run on more than
/// one processor, client stages go side by side to compiler processes of their own, as far as processes are free, so
/// that they take about as long as the longest; a stage that finds none free goes to the first process that another
/// stage gives back, while the host still works on that one. `accepted` has each stage in order as soon as the host has checked it,
/// so that the caller's own work on a stage is done while later stages still compile. `meanwhile`, where given, runs
/// once on the caller's thread before the first stage is accepted, while the others compile.
void CompileGlslStages(std::span<const GlslSource> sources, const AcceptedStage& accepted,
                       const std::function<void()>& meanwhile = {});

/// Starts the compiler's processes for client stages ahead of the first, which then need not wait for them. A host
/// without client effects never starts one. Any thread; does not wait; only the first call does anything.
void PrepareClientCompiler();

/// Lets a thread of its own build what the first compilation of the process needs, so that later callers wait for it
/// at most. Any thread; only the first call does anything.
void PrewarmGlslCompiler();

/// Whether Vulkan accepts a finished module. Logs the first fault.
bool ValidateSpirv(std::span<const uint32_t> words, std::string_view name);

}  // namespace gfx
