#pragma once

#include <cstdint>
#include <optional>

#include <glslang/Include/Common.h>

class TIntermNode;

namespace gfx {

/// Where a parsed tree nests deeper than `depth` nodes, or nothing. glslang's own passes over a tree recurse once for
/// each level, so that a deep enough tree overflows any stack: this walk keeps its own list, and comes first.
std::optional<glslang::TSourceLoc> FindNestingPast(TIntermNode& root, uint32_t depth);

}  // namespace gfx
