#include "graphics/vulkan/spirv/GlslCompiler.h"

#include <cstdio>
#include <functional>
#include <new>
#include <sstream>
#include <system_error>
#include <thread>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv-tools/libspirv.hpp>

#include "graphics/vulkan/Refusal.h"
#include "graphics/vulkan/spirv/ClientCode.h"
#include "graphics/vulkan/spirv/GlslDialect.h"
#include "graphics/vulkan/spirv/SpirvModule.h"
#include "kernel/vProfiler.h"

namespace gfx {
namespace {

constexpr int kGlslVersion = 460;
constexpr int kVulkanDialectVersion = 100;
constexpr auto kMessages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgSuppressWarnings);

constexpr EShLanguage kLanguages[vShader::kStageCount] = {
    EShLangVertex, EShLangFragment, EShLangGeometry,   EShLangTessControl, EShLangTessEvaluation, EShLangCompute,
    EShLangRayGen, EShLangAnyHit,   EShLangClosestHit, EShLangMiss,        EShLangIntersect,      EShLangCallable};

/// glslang builds its symbol tables once and keeps them while one of these lives.
struct GlslangProcess {
  GlslangProcess() { glslang::InitializeProcess(); }
  ~GlslangProcess() { glslang::FinalizeProcess(); }
};

const GlslangProcess& Process() {
  static const GlslangProcess s_process;
  return s_process;
}

/// Work on a thread of its own, which may fail to start: it only saves time. Made after the process, so that the work
/// has finished when that ends.
class Prewarming {
 public:
  explicit Prewarming(std::function<void()> work) {
    try {
      m_thread = std::thread(std::move(work));
    } catch (const std::system_error&) {
    }
  }
  ~Prewarming() {
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  std::thread m_thread;
};

/// The errors of a glslang log on one line, those in the body located by their section.
std::string DescribeErrors(const char* log, const vShaderConcatenation* sections) {
  std::string description;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.find("compilation terminated") != std::string::npos) continue;
    if (line.find("No code generated") != std::string::npos) continue;
    // After an error glslang stops, and an #ifdef around it is then left open.
    if (!description.empty() && line.find("missing #endif") != std::string::npos) continue;
    unsigned lineNumber = 0;
    int messageStart = 0;
    if (std::sscanf(line.c_str(), "ERROR: 1:%u%n", &lineNumber, &messageStart) == 1) {
      const std::string place = sections ? sections->DescribeLine(lineNumber) : "line " + std::to_string(lineNumber);
      line.replace(0, messageStart, place);
    }
    description += (description.empty() ? "" : " | ") + line;
  }
  return description;
}

void Configure(glslang::TShader& shader, vShader::Stage stage) {
  shader.setEnvInput(glslang::EShSourceGlsl, shader.getStage(), glslang::EShClientVulkan, kVulkanDialectVersion);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_2);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_5);
  // These only let declarations go without a binding or location: the numbers are given when stages are linked.
  shader.setAutoMapBindings(true);
  shader.setAutoMapLocations(true);
  if (vShader::IsRayTracing(stage)) return;
  shader.setEnvInputVulkanRulesRelaxed();
  shader.addBlockStorageOverride("gl_DefaultUniformBlock", glslang::EbsPushConstant);
}

std::optional<std::string> CheckClientCode(const ClientCode& code, std::span<const uint32_t> words,
                                           bool& computesIndices) {
  VRENDER_PROFILE_SCOPE("vGraphicsCore::CheckClientCode");
  return FindBrokenRule(code, words, computesIndices);
}

/// Nothing in a client's code may index past what it names: past a block that is read through its address, it would
/// read any memory.
std::vector<uint32_t> KeepIndicesInBounds(std::span<const uint32_t> words) {
  VRENDER_PROFILE_SCOPE("vGraphicsCore::CheckClientCode");
  SpirvModule module(words);
  module.ClampComputedIndices();
  return module.Assemble();
}

}  // namespace

std::optional<std::vector<uint32_t>> CompileGlsl(const GlslSource& source) {
  Process();

  const uint32_t stage = vShader::Index(source.stage);
  if (stage >= vShader::kStageCount) {
    Refuse("shader \"%s\": %u is no stage", std::string(source.name).c_str(), stage);
    return std::nullopt;
  }
  const std::string origin = source.sections ? source.sections->GetClientOrigin() : std::string();
  // A client effect's messages name the effect, which the engine knows and its callers may not.
  const std::string prefix = origin.empty() ? std::string() : origin + ": ";
  const auto fail = [&](const char* log) {
    Refuse("%s%s \"%s\" does not compile: %s", prefix.c_str(), vShader::ShaderNames[stage],
           std::string(source.name).c_str(), DescribeErrors(log, source.sections).c_str());
    return std::nullopt;
  };

  const VulkanGlsl glsl = ToVulkanGlsl(source);
  const char* const strings[] = {glsl.prologue.c_str(), glsl.body.c_str(), glsl.epilogue.c_str()};
  glslang::TShader shader(kLanguages[stage]);
  shader.setStrings(strings, std::size(strings));
  Configure(shader, source.stage);
  if (!shader.parse(GetDefaultResources(), kGlslVersion, false, kMessages)) return fail(shader.getInfoLog());

  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(kMessages)) return fail(program.getInfoLog());

  std::vector<uint32_t> words;
  const glslang::TIntermediate& tree = *program.getIntermediate(shader.getStage());
  glslang::GlslangToSpv(tree, words);
  if (origin.empty()) return words;

  const ClientCode code{source.stage, *source.sections, tree, EngineExtensions(source.stage)};
  bool computesIndices = false;
  const std::optional<std::string> rule = CheckClientCode(code, words, computesIndices);
  WitnessClientCode(source.stage, words, !rule);
  if (!rule) return computesIndices ? KeepIndicesInBounds(words) : words;
  Refuse("%s%s is refused: it %s", prefix.c_str(), vShader::ShaderNames[stage], rule->c_str());
  return std::nullopt;
}

void PrewarmGlslCompiler() {
  Process();
  // The tables of built-in names that the first compilation of the process builds take tens of milliseconds; those
  // of every raster stage come with any one of them.
  static const Prewarming s_prewarming([] {
    try {
      static_cast<void>(CompileGlsl({.stage = vShader::Stage::Vertex, .name = "prewarming", .text = "void main() {}"}));
    } catch (const std::bad_alloc&) {
      // The first real compilation builds the tables then.
    }
  });
}

bool ValidateSpirv(std::span<const uint32_t> words, std::string_view name) {
  std::string fault;
  spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_3);
  tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* message) {
    if (fault.empty()) fault = message;
  });
  spvtools::ValidatorOptions options;
  options.SetScalarBlockLayout(true);
  if (tools.Validate(words.data(), words.size(), options)) return true;
  Refuse("shader \"%s\" is not valid for Vulkan: %s", std::string(name).c_str(), fault.c_str());
  return false;
}

}  // namespace gfx
