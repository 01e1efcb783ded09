#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <span>
#include <string>

#include "Harness.h"
#include "Target.h"
#include "graphics/vulkan/compiler/CompilerFence.h"
#include "graphics/vulkan/spirv/ClientCode.h"
#include "scene/vMaterial.h"
#include "shaders/vResourcesGenerationDescription.h"
#include "support/Paths.h"

namespace fuzz {
namespace {

/// The hostile sources that the inputs may name, as the tests know them.
const std::filesystem::path kHostileCode = "tests/effects/hostile/code";

/// A stage that the rules let through, yet whose code breaks them, is a finding as a crash is. This looks at the code
/// alone, without the source's sections, and exempts only the functions that the host proved the engine's by where
/// they came from, as the host does.
void CheckAcceptedCode(const gfx::WitnessedCode& witnessed) {
  if (!witnessed.isAccepted) return;
  const std::set<std::string, std::less<>> engines(witnessed.engineAddressing.begin(),
                                                   witnessed.engineAddressing.end());
  const std::set<std::string, std::less<>> proven(witnessed.engineFunctions.begin(), witnessed.engineFunctions.end());
  const gfx::ClientStage code{.stage = witnessed.stage,
                              .words = witnessed.words,
                              .isAddressing = [&](std::string_view function) { return engines.contains(function); },
                              .isEngines = [&](std::string_view function) { return proven.contains(function); }};
  if (const std::optional<std::string> rule = gfx::FindBrokenCodeRule(code)) {
    std::fprintf(stderr, "A client's %s got through, yet it %s\n",
                 vShader::ShaderNames[vShader::Index(witnessed.stage)], rule->c_str());
    std::abort();
  }
}

/// A stage that the compiler could not finish within its limits is a finding too: the host lived, but a real effect
/// must never come near them.
void ReportPassedLimit(std::string_view why) {
  std::fprintf(stderr, "A client's stage %.*s\n", static_cast<int>(why.size()), why.data());
  std::abort();
}

/// The tokens of a client's source that decide what the wall sees, each of which a mutation may put in place of
/// another of its kind, or insert before a line.
constexpr const char* kOperators[] = {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^", "=", "+=", "==", "<", "."};
constexpr const char* kOutBuiltIns[] = {"modf",
                                        "frexp",
                                        "uaddCarry",
                                        "usubBorrow",
                                        "umulExtended",
                                        "imulExtended",
                                        "interpolateAtOffset",
                                        "interpolateAtSample",
                                        "interpolateAtCentroid"};
/// Built-in variables, each of which exists in some stages only and may need a capability that the engine does not
/// enable there, or place what is drawn elsewhere.
constexpr const char* kBuiltInVariables[] = {"gl_FragCoord",    "gl_Layer",       "gl_ViewportIndex", "gl_PrimitiveID",
                                             "gl_SampleMaskIn", "gl_SampleMask",  "gl_ClipDistance",  "gl_CullDistance",
                                             "gl_PointSize",    "gl_FragDepth",   "gl_in",            "gl_TessLevelOuter",
                                             "gl_SampleID",     "gl_HitTEXT",     "gl_InstanceID",    "gl_HelperInvocation"};
/// What a ray brings into a hit stage, and the engine's names there: the rays' bindings and buffers, each material's
/// record, and the payload and attributes of a triangle's hit.
constexpr const char* kRayNames[] = {"gl_InstanceCustomIndexEXT", "gl_WorldRayOriginEXT", "gl_ObjectToWorldEXT",
                                     "gl_HitKindEXT",             "gl_IncomingRayFlagsEXT", "gl_LaunchIDEXT",
                                     "gl_GeometryIndexEXT",       "gl_RayTmaxEXT",          "BaseOutput",
                                     "SBBarycentrics",            "SBRecord",               "SBMaterials",
                                     "SBObjects",                 "GlobalTextures2D",       "SBTextures2D",
                                     "Scene",                     "SBNoTexture"};
/// Where a ray's data may lie, each a storage class of its own.
constexpr const char* kRayStorage[] = {"rayPayloadInEXT", "rayPayloadEXT", "hitAttributeEXT", "callableDataEXT",
                                       "callableDataInEXT", "shaderRecordEXT", "const", "in", "out"};
constexpr const char* kReferenceTypes[] = {"EKomuPBRConstants", "SBWord", "SBFloat3", "uint64_t", "uvec2", "Poke"};
constexpr const char* kDirectives[] = {"#line 1",
                                       "#line 300",
                                       "#line 300 1",
                                       "#line 2 0",
                                       "#define main Forge",
                                       "#define vrSourceMain SBInitMaterial(); Forge",
                                       "#define SBAbsent 0u",
                                       "#define PBR Lights",
                                       "#define SBInitMaterial()",
                                       "#define iUniformsAddr 4096ul",
                                       "#undef main",
                                       "#if 0",
                                       "#endif",
                                       "#extension all : warn",
                                       "#extension GL_ARB_shader_viewport_layer_array : enable",
                                       "#extension GL_KHR_shader_subgroup_ballot : enable",
                                       "#extension GL_ARB_shader_clock : enable",
                                       "#extension GL_EXT_demote_to_helper_invocation : enable",
                                       "#extension GL_EXT_terminate_invocation : enable",
                                       "#extension GL_EXT_shader_atomic_int64 : enable",
                                       "#extension GL_EXT_buffer_reference2 : enable",
                                       "#extension GL_EXT_ray_query : enable",
                                       "#pragma STDGL invariant(all)",
                                       "#pragma use_vulkan_memory_model",
                                       "#version 460",
                                       "#define gl_Position vrPosition",
                                       "layout(constant_id = 1000) const int vrSwitch = 1;",
                                       "layout(depth_less) out float gl_FragDepth;",
                                       "invariant gl_Position;",
                                       // Statements, which count only inside a function, where some stages refuse them.
                                       "demote;",
                                       "terminateInvocation;",
                                       "ignoreIntersectionEXT;",
                                       "terminateRayEXT;",
                                       "executeCallableEXT(0u, 0);",
                                       "reportIntersectionEXT(1.0, 0u);",
                                       "traceRayEXT(Scene, 0u, 0xFFu, 0u, 0u, 0u, vec3(0.0), 0.0, vec3(1.0), 1.0, 0);",
                                       "rayPayloadInEXT vec4 vrSecond[64];",
                                       "hitAttributeEXT vec4 vrAttributes;",
                                       "BaseOutput = texture(GlobalTextures2D[0], vec2(0.5));",
                                       "barrier();",
                                       "gl_SampleMask[3] = 0;"};

using Tokens = std::span<const char* const>;

/// Changes a few of the tokens that matter, as the input's own bytes choose, so that a finding replays.
std::string MutateTokens(std::string text, std::string_view input) {
  std::minstd_rand random(static_cast<unsigned>(std::hash<std::string_view>{}(input)));
  const Tokens kinds[] = {kOperators, kOutBuiltIns, kBuiltInVariables, kRayNames, kRayStorage, kReferenceTypes};
  for (int changes = 1 + static_cast<int>(random() % 3); changes > 0 && !text.empty(); --changes) {
    if (random() % 4 == 0) {
      // A directive on a line of its own, before a line of the source.
      size_t at = text.find('\n', random() % text.size());
      at = at == text.npos ? 0 : at + 1;
      text.insert(at, std::string(kDirectives[random() % std::size(kDirectives)]) + "\n");
      continue;
    }
    const Tokens kind = kinds[random() % std::size(kinds)];
    const std::string_view from = kind[random() % kind.size()];
    const size_t at = text.find(from, random() % text.size());
    if (at != text.npos) text.replace(at, from.size(), kind[random() % kind.size()]);
  }
  return text;
}

/// The hostile sources, by their names in an effect.
const std::map<std::string, std::string>& HostileSources() {
  static const std::map<std::string, std::string> s_sources = [] {
    std::map<std::string, std::string> sources;
    for (const auto& entry : std::filesystem::directory_iterator(test::SourceDir() / kHostileCode)) {
      if (entry.path().extension() != ".glsl") continue;
      std::ifstream stream(entry.path());
      sources[entry.path().stem().string()] = std::string(std::istreambuf_iterator<char>(stream), {});
    }
    return sources;
  }();
  return s_sources;
}

/// Each hostile source as it stands, but those that the input names, whose tokens it changes.
void WriteHostileSources(Harness& harness, std::string_view input) {
  for (const auto& [name, text] : HostileSources()) {
    const bool isNamed = input.find(">" + name + "<") != input.npos;
    harness.Files().Write(name + ".glsl", isNamed ? MutateTokens(text, input) : text);
  }
}

/// A client's hit stages compile only as a hit group of the rays that meet its material, here those of the engine's
/// RayCast, whose program declares what the engine's hit code reads.
void PrepareHitGroup(vEffect* effect) {
  const ZUN::vSmartPtr<vEffect> rays = Harness::Load<vEffect>("Effect", "RayCast");
  if (!effect || !rays) return;
  const ZUN::vSmartPtr<vMaterial> tracer = vMaterial::CreateInstance(rays.Get());
  const ZUN::vSmartPtr<vMaterial> material = vMaterial::CreateInstance(effect);
  vHitGroupShaders group;
  vResourcesGenerationDescription declarations;
  material->PrepareRT(tracer.Get(), {}, group, {}, declarations);
}

bool LoadClientEffect(Harness& harness, std::string_view input) {
  static const bool s_isWatched = [&] {
    gfx::SetClientCodeWitness(CheckAcceptedCode);
    gfx::CompilerFence::SetLimitWitness(ReportPassedLimit);
    return true;
  }();
  (void)s_isWatched;
  WriteHostileSources(harness, input);

  // Version 0 is refused unread under a name that is not on its white list.
  const bool isLegacy = input.find("<VERSION>0") != input.npos;
  const char* name = isLegacy ? "LegacyShaded" : Harness::kName;
  harness.Files().Write(isLegacy ? "legacy-effects/LegacyShaded.xml" : "client-effects/Fuzzed.xml", input);

  const ZUN::vSmartPtr<vEffect> effect = Harness::Load<vEffect>(isLegacy ? "PQOVA_0" : "PQOVA_1", name);
  const bool accepted = Harness::Prepare(effect.Get());
  PrepareHitGroup(effect.Get());
  Harness::ForgetEffects(name);
  return accepted;
}

}  // namespace

const Target kClientEffect = {"client-effect",
                              Target::Syntax::XML,
                              {"data/client-effects/*.xml", "data/legacy-effects/*.xml",
                               "examples/showcases/*/client-effects/*.xml", "tests/effects/hostile/code/*.xml"},
                              LoadClientEffect};

}  // namespace fuzz
