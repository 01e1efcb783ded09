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
    ForEachChild(*node,
                 [&, nodeDepth = nodeDepth](TIntermNode& child) { pending.emplace_back(&child, nodeDepth + 1); });
  }
  return std::nullopt;
}

}  // namespace gfx
