#include "graphics/vulkan/spirv/TreeDepth.h"

#include <utility>
#include <vector>

#include <glslang/Include/intermediate.h>

namespace gfx {
namespace {

/// The nodes right below one, in no order.
template <class Visit>
void ForEachChild(TIntermNode& node, const Visit& visit) {
  const auto visitIf = [&](TIntermNode* child) {
    if (child) visit(*child);
  };
  if (glslang::TIntermBinary* binary = node.getAsBinaryNode()) {
    visitIf(binary->getLeft());
    visitIf(binary->getRight());
  } else if (glslang::TIntermUnary* unary = node.getAsUnaryNode()) {
    visitIf(unary->getOperand());
  } else if (glslang::TIntermAggregate* aggregate = node.getAsAggregate()) {
    for (TIntermNode* child : aggregate->getSequence()) visitIf(child);
  } else if (glslang::TIntermSelection* selection = node.getAsSelectionNode()) {
    visitIf(selection->getCondition());
    visitIf(selection->getTrueBlock());
    visitIf(selection->getFalseBlock());
  } else if (glslang::TIntermLoop* loop = node.getAsLoopNode()) {
    visitIf(loop->getTest());
    visitIf(loop->getBody());
    visitIf(loop->getTerminal());
  } else if (glslang::TIntermBranch* branch = node.getAsBranchNode()) {
    visitIf(branch->getExpression());
  } else if (glslang::TIntermSwitch* choice = node.getAsSwitchNode()) {
    visitIf(choice->getCondition());
    visitIf(choice->getBody());
  } else if (glslang::TIntermMethod* method = node.getAsMethodNode()) {
    visitIf(method->getObject());
  }
}

}  // namespace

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
