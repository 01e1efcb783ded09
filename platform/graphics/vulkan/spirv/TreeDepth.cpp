#include "graphics/vulkan/spirv/TreeDepth.h"

#include <utility>
#include <vector>

#include "graphics/vulkan/spirv/TreeWalk.h"

namespace gfx {

std::optional<glslang::TSourceLoc> FindNestingPast(TIntermNode& root, uint32_t depth) {
  std::vector<std::pair<TIntermNode*, uint32_t>> pending{{&root, 1}};
  while (!pending.empty()) {
    const auto [node, nodeDepth] = pending.back();
    pending.pop_back();
    if (nodeDepth > depth) return node->getLoc();
    // A leaf within the depth would be taken from the list to no effect, and stays off it: the other nodes come off in
    // the same order. Below the deepest level, every child goes on, and the last of them is the place to tell.
    const bool keepsLeaves = nodeDepth == depth;
    ForEachChild(*node, [&, nodeDepth = nodeDepth](TIntermNode& child) {
      if (keepsLeaves || !IsLeaf(child)) {
        pending.emplace_back(&child, nodeDepth + 1);
      }
    });
  }
  return std::nullopt;
}

}  // namespace gfx
