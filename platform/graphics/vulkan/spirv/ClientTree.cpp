#include "graphics/vulkan/spirv/ClientTree.h"

#include <algorithm>

#include <glslang/Include/intermediate.h>
#include <glslang/MachineIndependent/localintermediate.h>

namespace gfx {
namespace {

/// What follows the marker's name in the name of the global that a marker's initialiser sets, or nothing.
std::optional<std::string_view> FindMarker(TIntermNode& node, std::string_view markerName) {
  const glslang::TIntermBinary* assignment = node.getAsBinaryNode();
  if (const glslang::TIntermAggregate* sequence = node.getAsAggregate();
      sequence && sequence->getOp() == glslang::EOpSequence && sequence->getSequence().size() == 1) {
    assignment = sequence->getSequence().front()->getAsBinaryNode();
  }
  if (!assignment || assignment->getOp() != glslang::EOpAssign) return std::nullopt;
  const glslang::TIntermSymbol* global = assignment->getLeft()->getAsSymbolNode();
  if (!global) return std::nullopt;
  const std::string_view name = global->getName().c_str();
  return name.starts_with(markerName) ? std::optional(name.substr(markerName.size())) : std::nullopt;
}

/// The functions that stand between the markers of the engine's addressing sections, in the order of definition,
/// which is that of the text whatever its `#line` directives say.
std::vector<std::string> ListAddressingFunctions(const glslang::TIntermediate& tree, std::string_view markerName) {
  std::vector<std::string> functions;
  const glslang::TIntermAggregate* globals = tree.getTreeRoot() ? tree.getTreeRoot()->getAsAggregate() : nullptr;
  if (!globals || markerName.empty()) return functions;
  bool isInside = false;
  for (TIntermNode* node : globals->getSequence()) {
    const glslang::TIntermAggregate* function = node->getAsAggregate();
    if (function && function->getOp() == glslang::EOpFunction) {
      if (isInside) functions.emplace_back(function->getName().c_str());
    } else if (const std::optional<std::string_view> marker = FindMarker(*node, markerName)) {
      isInside = marker->starts_with("Begins");
    }
  }
  return functions;
}

}  // namespace

ClientTreeVerdict CheckClientTree(const glslang::TIntermediate& tree, std::string_view markerName,
                                  std::span<const char* const> engineExtensions) {
  for (const std::string& extension : tree.getRequestedExtensions()) {
    const bool isEngines = std::ranges::any_of(engineExtensions, [&](const char* own) { return extension == own; });
    if (!isEngines) return {.broken = "enables the extension " + extension};
  }
  if (tree.usingVariablePointers() || tree.usingVulkanMemoryModel()) {
    return {.broken = "uses a pragma that changes what memory code reaches"};
  }
  return {.addressingFunctions = ListAddressingFunctions(tree, markerName)};
}

}  // namespace gfx
