#pragma once

#include <functional>
#include <memory>

#include "graphics/vShaderPipeline.h"

namespace gfx {

class Backend;
class Program;

/// Makes a program of a description with no change to it.
using ProgramMaker = std::function<std::unique_ptr<Program>(const vShaderPipeline::Desc&)>;

/// Whether `desc` is of a ray-tracing program with a client's hit group, and has a group to trace in its place.
bool HasClientHitGroups(const Backend& backend, const vShaderPipeline::Desc& desc);

/// The program that `make` makes of `desc`; where that cannot be made, of `desc` with the error effect's hit group
/// (`desc.fallbackHitGroup`) in place of each client group without which it can: of those the pipeline cannot be made
/// with alone, or else of all of them. Each replaced group is told once, with why and what it traces, and the others
/// trace as they would. Null, after what the first attempt refused is told, when even that cannot be made. Frame
/// thread only.
std::unique_ptr<Program> CreateReplacingHitGroups(const Backend& backend, const vShaderPipeline::Desc& desc,
                                                  const ProgramMaker& make);

}  // namespace gfx
