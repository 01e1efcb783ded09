#include "graphics/vulkan/spirv/ClientTree.h"

#include <algorithm>
#include <set>

#include <glslang/Include/intermediate.h>
#include <glslang/MachineIndependent/localintermediate.h>

#include "graphics/vulkan/spirv/GlslDialect.h"

namespace gfx {
namespace {

using glslang::TOperator;
using Section = vShaderConcatenation::Section;

constexpr TOperator kTreeConversions[] = {
    glslang::EOpConvUint64ToPtr,      glslang::EOpConvPtrToUint64,    glslang::EOpConvUvec2ToPtr,
    glslang::EOpConvPtrToUvec2,       glslang::EOpConstructReference, glslang::EOpConvUint64ToAccStruct,
    glslang::EOpConvUvec2ToAccStruct,
};

constexpr const char* kConversionRule = "converts between an integer and a reference, or between two references, at ";

/// Finds the first thing that the tree does outside the engine's addressing sections and may not: a conversion, or a
/// call to one of the addressing functions, which would convert whatever it is given.
class TreeScan : public glslang::TIntermTraverser {
 public:
  explicit TreeScan(std::span<const Section> sections) : m_sections(sections) {}

  void Run(TIntermNode& root) {
    if (glslang::TIntermAggregate* globals = root.getAsAggregate()) {
      for (TIntermNode* node : globals->getSequence()) {
        const glslang::TIntermAggregate* function = node->getAsAggregate();
        if (function && function->getOp() == glslang::EOpFunction && MayAddress(function->getLoc())) {
          addressingFunctions.insert(function->getName().c_str());
        }
      }
    }
    root.traverse(this);
  }

  bool visitUnary(glslang::TVisit, glslang::TIntermUnary* node) override { return Note(*node); }
  /// glslang folds a conversion of a constant into a constant of the reference type.
  void visitConstantUnion(glslang::TIntermConstantUnion* node) override {
    const glslang::TBasicType type = node->getBasicType();
    if ((type == glslang::EbtReference || type == glslang::EbtAccStruct) && !MayAddress(node->getLoc())) {
      Break(kConversionRule, node->getLoc());
    }
  }
  bool visitAggregate(glslang::TVisit, glslang::TIntermAggregate* node) override {
    if (node->getOp() == glslang::EOpFunctionCall && !MayAddress(node->getLoc()) &&
        addressingFunctions.contains(node->getName().c_str())) {
      std::string name(node->getName().c_str());
      Break("calls " + name.substr(0, name.find('(')) + ", which reads through addresses, at ", node->getLoc());
    }
    return Note(*node);
  }

  std::optional<std::string> broken;
  std::set<std::string> addressingFunctions;  ///< by their names with parameter types, as SPIR-V has them

 private:
  bool Note(const glslang::TIntermOperator& node) {
    if (std::ranges::find(kTreeConversions, node.getOp()) == std::end(kTreeConversions)) return true;
    if (MayAddress(node.getLoc())) return true;
    Break(kConversionRule, node.getLoc());
    return false;
  }

  bool MayAddress(const glslang::TSourceLoc& place) const {
    if (place.string != VulkanGlsl::kBodyString) return false;
    const Section* section = vShaderConcatenation::FindSection(m_sections, static_cast<uint32_t>(place.line));
    return section && section->mayAddress;
  }

  void Break(const std::string& rule, const glslang::TSourceLoc& place) {
    if (broken) return;
    broken = rule + (place.string == VulkanGlsl::kBodyString
                         ? vShaderConcatenation::DescribeLine(m_sections, static_cast<uint32_t>(place.line))
                         : std::string("the stage's preamble"));
  }

  std::span<const Section> m_sections;
};

}  // namespace

ClientTreeVerdict CheckClientTree(const glslang::TIntermediate& tree, std::span<const Section> sections,
                                  std::span<const char* const> engineExtensions) {
  for (const std::string& extension : tree.getRequestedExtensions()) {
    const bool isEngines = std::ranges::any_of(engineExtensions, [&](const char* own) { return extension == own; });
    if (!isEngines) return {.broken = "enables the extension " + extension};
  }
  if (tree.usingVariablePointers() || tree.usingVulkanMemoryModel()) {
    return {.broken = "uses a pragma that changes what memory code reaches"};
  }

  TreeScan scan(sections);
  if (TIntermNode* root = tree.getTreeRoot()) scan.Run(*root);
  return {.broken = scan.broken,
          .addressingFunctions = {scan.addressingFunctions.begin(), scan.addressingFunctions.end()}};
}

}  // namespace gfx
