/*
 * Turns one GLSL stage into SPIR-V words with glslang, or into a one-line message that says why it
 * could not. Compile does the work in a fixed order: it wraps the request's text in a prologue and
 * an epilogue, weighs client macros, parses, links, checks the nesting, translates, and last holds
 * client trees to their rules. Each failing step returns at once, so later steps see only input
 * that passed the earlier ones. The public functions do their glslang work inside
 * GlslangProcess::Run and bring results out through captured references; a std::bad_alloc from
 * there leaves no result.
 */
#include "graphics/vulkan/spirv/GlslFrontEnd.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>
#include <set>
#include <sstream>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include "graphics/vulkan/compiler/CompilerLimits.h"
#include "graphics/vulkan/spirv/ClientTree.h"
#include "graphics/vulkan/spirv/GlslDialect.h"
#include "graphics/vulkan/spirv/GlslangProcess.h"
#include "graphics/vulkan/spirv/MacroExpansion.h"
#include "graphics/vulkan/spirv/TreeDepth.h"
#include "graphics/vulkan/spirv/TreeWalk.h"

namespace gfx {
namespace {

using Section = vShaderConcatenation::Section;

constexpr int kGlslVersion = 460;
constexpr int kVulkanDialectVersion = 100;
constexpr auto kMessages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgSuppressWarnings);

// Indexed by vShader::Index, so the order must be that of vShader::Stage. A stage added there
// needs its entry here at the same place.
constexpr EShLanguage kLanguages[vShader::kStageCount] = {
    EShLangVertex, EShLangFragment, EShLangGeometry,   EShLangTessControl, EShLangTessEvaluation, EShLangCompute,
    EShLangRayGen, EShLangAnyHit,   EShLangClosestHit, EShLangMiss,        EShLangIntersect,      EShLangCallable};

/// Replaces where glslang says that a message of its log stands, a string and a line, with the section and its line;
/// what it finds at the end of the text, such as an `#if` left open, stands after the last section.
void LocateMessage(std::string& message, std::span<const Section> sections) {
  // The epilogue, which is handed to glslang right after the body. glslang reads past the body
  // before it finds that something was left open.
  constexpr int kEndString = VulkanGlsl::kBodyString + 1;
  int string = 0;
  unsigned lineNumber = 0;
  int messageStart = 0;
  for (const char* kind : {"ERROR: %d:%u%n", "WARNING: %d:%u%n"}) {
    // `%n` does not count towards the result, so 2 means that string and line were both read. With
    // the body as string 1, "ERROR: 1:12: 'x' : undeclared" sets messageStart to 11, and the place
    // takes over those 11 characters while ": 'x' : undeclared" stays. A line of another form is
    // left as it is.
    if (std::sscanf(message.c_str(), kind, &string, &lineNumber, &messageStart) != 2) continue;
    if (string == VulkanGlsl::kBodyString) {
      message.replace(0, messageStart, vShaderConcatenation::DescribeLine(sections, lineNumber));
    } else if (string == kEndString && !sections.empty()) {
      message.replace(0, messageStart, "at the end of " + sections.back().name);
    }
    return;
  }
}

/// The errors of a glslang log on one line, located by their sections.
std::string DescribeErrors(const char* log, std::span<const Section> sections) {
  std::string description;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    // These summary lines follow the real errors and name no place or cause of their own.
    if (line.empty() || line.find("compilation terminated") != std::string::npos) continue;
    if (line.find("No code generated") != std::string::npos) continue;
    // After an error glslang stops, and an #ifdef around it is then left open.
    if (!description.empty() && line.find("missing #endif") != std::string::npos) continue;
    LocateMessage(line, sections);
    description += (description.empty() ? "" : " | ") + line;
  }
  return description;
}

// Must run before parse, which reads these settings. Compile and FindUndefinedFunctions share it
// so that both read a text under the same rules.
void Configure(glslang::TShader& shader, vShader::Stage stage) {
  shader.setEnvInput(glslang::EShSourceGlsl, shader.getStage(), glslang::EShClientVulkan, kVulkanDialectVersion);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_2);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_5);
  // These only let declarations go without a binding or location: the numbers are given when stages are linked.
  shader.setAutoMapBindings(true);
  shader.setAutoMapLocations(true);
  // Ray tracing stages stop here and keep the strict Vulkan rules, under which a loose uniform is
  // an error.
  if (vShader::IsRayTracing(stage)) return;
  shader.setEnvInputVulkanRulesRelaxed();
  // The relaxed rules gather loose uniforms into a block of this name. Without the override it
  // would be a uniform buffer that needs a binding; with it, the values are push constants.
  shader.addBlockStorageOverride("gl_DefaultUniformBlock", glslang::EbsPushConstant);
}

/// The first feature that client text used of an extension other than the engine's, which glslang tells as a warning
/// where the extension's behaviour is `warn`: `#extension all : warn` sets every extension so and records none as
/// requested, so the tree's list of them does not show it.
std::optional<std::string> FindWarnedExtension(const char* log, std::span<const Section> sections,
                                               std::span<const char* const> engineExtensions) {
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    int string = 0, featureStart = 0;
    unsigned lineNumber = 0;
    char extension[128] = {};
    // The width 127 leaves room for the terminating zero in the 128 characters. The result is 3 as
    // soon as the name is read, even if the words after it differ, so only a featureStart other
    // than 0 proves that the whole phrase matched.
    if (std::sscanf(line.c_str(), "WARNING: %d:%u: extension %127s is being used for %n", &string, &lineNumber,
                    extension, &featureStart) != 3 ||
        featureStart == 0) {
      continue;
    }
    if (std::ranges::any_of(engineExtensions, [&](const char* own) { return std::string_view(extension) == own; })) {
      continue;
    }
    const std::string place = string == VulkanGlsl::kBodyString
                                  ? vShaderConcatenation::DescribeLine(sections, lineNumber)
                                  : std::string("the engine's code after it");
    return "uses the extension " + std::string(extension) + " for " + line.substr(featureStart) +
           ", which the engine does not enable, at " + place;
  }
  return std::nullopt;
}

// Serves the logs of both parsing and linking; `words` stays empty.
FrontEndResult Fail(const char* log, std::span<const Section> sections) {
  return {.outcome = FrontEndResult::Outcome::DoesNotCompile, .message = DescribeErrors(log, sections)};
}

/// Where the tree at `place` stands, for a message.
std::string DescribePlace(const glslang::TSourceLoc& place, std::span<const Section> sections) {
  return place.string == VulkanGlsl::kBodyString
             ? vShaderConcatenation::DescribeLine(sections, static_cast<uint32_t>(place.line))
             : std::string("the engine's code around it");
}

FrontEndResult PassedLimit(std::string message) {
  return {.outcome = FrontEndResult::Outcome::PassedLimit, .message = std::move(message)};
}

// Comes before GlslangToSpv, which walks the tree recursively and so uses more stack the deeper it
// nests. A tree without a root has nothing to nest and passes.
std::optional<FrontEndResult> CheckNesting(const glslang::TIntermediate& tree, std::span<const Section> sections) {
  constexpr uint32_t kDepth = compiler_limits::kNestingDepth;
  TIntermNode* root = tree.getTreeRoot();
  const std::optional<glslang::TSourceLoc> place = root ? FindNestingPast(*root, kDepth) : std::nullopt;
  if (!place) return std::nullopt;
  return PassedLimit("nests expressions and statements more than " + std::to_string(kDepth) + " deep, at " +
                     DescribePlace(*place, sections));
}

// Runs ahead of parse, because parse expands the macros itself and would already have spent the
// time and memory that these limits are to bound.
std::optional<FrontEndResult> CheckMacros(const FrontEndRequest& request, const VulkanGlsl& glsl) {
  namespace limits = compiler_limits;
  constexpr MacroLimits kLimits{
      .tokens = limits::kExpandedTokens, .depth = limits::kMacroDepth, .steps = limits::kMacroSteps};
  // The request's own text, whose lines are the source's whatever its `#line` directives say.
  const std::optional<MacroExcess> excess = FindExpansionPast(glsl.prologue, request.text, kLimits);
  if (!excess) return std::nullopt;
  const std::string where = vShaderConcatenation::DescribeLine(request.sections, excess->line);
  switch (excess->limit) {
    case MacroExcess::Limit::Tokens:
      return PassedLimit("expands its macros to more than " + std::to_string(kLimits.tokens) + " tokens, at " + where);
    case MacroExcess::Limit::Depth:
      return PassedLimit("nests macros in macros more than " + std::to_string(kLimits.depth) + " deep, at " + where);
    // Leaves the switch for the return below, so that every path gives a result.
    case MacroExcess::Limit::Steps: break;
  }
  return PassedLimit("holds macros too tangled to weigh in " + std::to_string(kLimits.steps) + " steps, at " + where);
}

/// What a compilation skips, which only the engine's own code may.
struct Leniency {
  bool keepsUncalled = false;
};

FrontEndResult Compile(const FrontEndRequest& request, Leniency leniency) {
  const uint32_t stage = vShader::Index(request.stage);
  // The request crosses between processes as plain data, so the enum may hold any number. This
  // must precede the use of kLanguages, which the number indexes.
  if (stage >= vShader::kStageCount) {
    return {.outcome = FrontEndResult::Outcome::DoesNotCompile, .message = std::to_string(stage) + " is no stage"};
  }

  const VulkanGlsl glsl = ToVulkanGlsl(request);
  if (request.isClient) {
    if (std::optional<FrontEndResult> tooLarge = CheckMacros(request, glsl)) return std::move(*tooLarge);
  }
  // glslang keeps these pointers and does not copy the text, so `glsl` and this array must outlive
  // the parse.
  const char* const strings[] = {glsl.prologue.c_str(), glsl.body.c_str(), glsl.epilogue.c_str()};
  glslang::TShader shader(kLanguages[stage]);
  shader.setStrings(strings, std::size(strings));
  Configure(shader, request.stage);
  if (!shader.parse(GetDefaultResources(), kGlslVersion, false, kMessages)) {
    return Fail(shader.getInfoLog(), request.sections);
  }

  // Declared after `shader` and so destroyed before it: the program holds a pointer to the shader
  // it was given.
  glslang::TProgram program;
  program.addShader(&shader);
  // By default linking drops functions that nothing calls, before the translation sees them. The
  // flag keeps them in the tree, and so in the words.
  const auto linking = leniency.keepsUncalled ? static_cast<EShMessages>(kMessages | EShMsgKeepUncalled) : kMessages;
  if (!program.link(linking)) return Fail(program.getInfoLog(), request.sections);

  const glslang::TIntermediate& tree = *program.getIntermediate(shader.getStage());
  if (std::optional<FrontEndResult> tooDeep = CheckNesting(tree, request.sections)) return std::move(*tooDeep);

  FrontEndResult result{.outcome = FrontEndResult::Outcome::Compiled};
  glslang::GlslangToSpv(tree, result.words);
  if (request.isClient) {
    ClientTreeVerdict verdict = CheckClientTree(tree, glsl.markerName, EngineExtensions(request.stage));
    // A broken rule does not change the outcome: it stays Compiled with its words filled, and the
    // caller must look at `treeRule`. The warnings are searched only when the tree itself breaks
    // nothing, and in the shader's log, as they arise while parsing.
    result.treeRule = verdict.broken
                          ? std::move(verdict.broken)
                          : FindWarnedExtension(shader.getInfoLog(), request.sections, EngineExtensions(request.stage));
    result.addressingFunctions = std::move(verdict.addressingFunctions);
  }
  return result;
}

/// The user functions that the tree calls and does not define.
std::vector<std::string> ListUndefinedCalls(TIntermNode& root) {
  // Sets, because set_difference below needs sorted input, and a function called many times is to
  // be listed once.
  std::set<std::string> called, defined;
  // A list of nodes still to visit instead of recursion, as this tree has not been through
  // CheckNesting and its depth must not cost stack.
  std::vector<TIntermNode*> nodes{&root};
  while (!nodes.empty()) {
    TIntermNode& node = *nodes.back();
    nodes.pop_back();
    if (const glslang::TIntermAggregate* aggregate = node.getAsAggregate()) {
      // glslang's names include the parameter types, so overloads stay apart: a call of f(float)
      // is not met by a body for f(int).
      if (aggregate->getOp() == glslang::EOpFunctionCall) called.insert(aggregate->getName().c_str());
      if (aggregate->getOp() == glslang::EOpFunction) defined.insert(aggregate->getName().c_str());
    }
    ForEachChild(node, [&](TIntermNode& child) { nodes.push_back(&child); });
  }
  std::vector<std::string> undefined;
  // With a, b and c called and only b defined, this gives a and c.
  std::ranges::set_difference(called, defined, std::back_inserter(undefined));
  return undefined;
}

}  // namespace

std::vector<std::string> FindUndefinedFunctions(const FrontEndRequest& request) {
  std::vector<std::string> undefined;
  GlslangProcess::Run([&] {
    const VulkanGlsl glsl = ToVulkanGlsl(request);
    const char* const strings[] = {glsl.prologue.c_str(), glsl.body.c_str(), glsl.epilogue.c_str()};
    glslang::TShader shader(kLanguages[vShader::Index(request.stage)]);
    shader.setStrings(strings, std::size(strings));
    Configure(shader, request.stage);
    // It stops at parsing because linking would fail on the very calls that are sought. Text that
    // does not parse gives an empty list, just as text that lacks nothing does.
    if (!shader.parse(GetDefaultResources(), kGlslVersion, false, kMessages)) return;
    if (TIntermNode* root = shader.getIntermediate()->getTreeRoot()) undefined = ListUndefinedCalls(*root);
  });
  return undefined;
}

FrontEndResult CompileEngineFrontEnd(const FrontEndRequest& request) {
  FrontEndResult result;
  GlslangProcess::Run([&] { result = Compile(request, {.keepsUncalled = true}); });
  return result;
}

void InitializeFrontEnd() {
  try {
    // Run builds glslang's state before it calls what it is given, so an empty function is enough.
    GlslangProcess::Run([] {});
  } catch (const std::bad_alloc&) {
    // The first compilation tries again.
  }
}

FrontEndResult CompileFrontEnd(const FrontEndRequest& request) {
  FrontEndResult result;
  // The default Leniency lets linking drop uncalled functions, unlike CompileEngineFrontEnd.
  GlslangProcess::Run([&] { result = Compile(request, {}); });
  return result;
}

}  // namespace gfx
