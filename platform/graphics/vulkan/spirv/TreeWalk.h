#pragma once

#include <glslang/Include/intermediate.h>

namespace gfx {

/// A symbol or a constant, which holds no node below it.
inline bool IsLeaf(TIntermNode& node) { return node.getAsSymbolNode() || node.getAsConstantUnion(); }

/// Calls `visit` with each node right below `node`, in no order. The walks over a client's tree keep their own lists
/// of nodes to visit with it: glslang's traversers recurse once for each level.
template <class Visit>
void ForEachChild(TIntermNode& node, const Visit& visit) {
  const auto visitIf = [&](TIntermNode* child) {
    if (child) visit(*child);
  };
  // Each kind is asked in turn, one virtual call each: the most common first, and the leaves, which are about half of
  // a tree, before the kinds that are rare.
  if (glslang::TIntermBinary* binary = node.getAsBinaryNode()) {
    visitIf(binary->getLeft());
    visitIf(binary->getRight());
  } else if (IsLeaf(node)) {
    return;
  } else if (glslang::TIntermAggregate* aggregate = node.getAsAggregate()) {
    for (TIntermNode* child : aggregate->getSequence()) visitIf(child);
  } else if (glslang::TIntermUnary* unary = node.getAsUnaryNode()) {
    visitIf(unary->getOperand());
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

}  // namespace gfx
