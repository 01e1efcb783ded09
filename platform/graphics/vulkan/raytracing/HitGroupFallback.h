#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "graphics/vShaderPipeline.h"

namespace gfx {

class Backend;
class Program;

/// Makes a program of a description with no change to it.
using ProgramMaker = std::function<std::unique_ptr<Program>(const vShaderPipeline::Desc&)>;

/// Of a ray-tracing program with a client's hit group: `desc` with each client group whose stages take a ray payload
/// of another type than the rays of the program's own stages carry (the ray-generation effect's, a host's) replaced, by
/// the error effect's group where it takes theirs, or else by a group of no shaders: either stage would write past the
/// payload of the stage that traced. So too the error effect's group as `desc.fallbackHitGroup`. Each group replaced
/// is told once, with both types. Nothing where none is. Frame thread only.
std::optional<vShaderPipeline::Desc> MatchRayPayloads(const Backend& backend, const vShaderPipeline::Desc& desc);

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
