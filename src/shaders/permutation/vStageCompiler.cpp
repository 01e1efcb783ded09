/*
 * Turns the sources an effect pass names for its stages into shaders of one program. BuildStages
 * drives the work: raster and compute stages are compiled as one batch, then the ray-tracing
 * stages one by one, then the hit group. A stage's source names are listed, assembled into one
 * text against the program's declarations, checked for client defines that touch engine code, and
 * handed to the back-end. A raster or compute stage that fails on this path gets the fallback
 * shader, while a hit-group stage never does. HoldToClientRules and DoWhileCompiling have to be
 * called before BuildStages to affect it.
 */
#include "shaders/permutation/vStageCompiler.h"

#include <algorithm>
#include <map>
#include <utility>

#include "graphics/vProgramOperations.h"
#include "graphics/vSLToSPIRVManager.h"
#include "kernel/vIdentifiers.h"
#include "kernel/vLog.h"
#include "kernel/vProfiler.h"
#include "shaders/Text.h"
#include "shaders/sources/vShaderSources.h"
#include "shaders/vShaderBuilder.h"

namespace {

using Stage = vShader::Stage;

// BuildStages walks this table in order, so it also sets the order within the batch. A stage
// listed neither here nor in kHitGroupStages is not built, whatever the mask says.
constexpr Stage kMainStages[] = {Stage::Vertex,         Stage::Fragment, Stage::Geometry,      Stage::TessControl,
                                 Stage::TessEvaluation, Stage::Compute,  Stage::RayGeneration, Stage::Miss};

// The member pointer tells BuildStages which field of the new hit group receives the stage's
// shader.
constexpr std::pair<Stage, handletd<vShader> vHitGroupShaders::*> kHitGroupStages[] = {
    {Stage::AnyHit, &vHitGroupShaders::anyHit},
    {Stage::ClosestHit, &vHitGroupShaders::closestHit},
    {Stage::Intersection, &vHitGroupShaders::intersection},
};

// More than message text: _Describe defines the same string as a macro, by which a source can tell
// its stage.
const char* GetName(Stage stage) { return vShader::ShaderNames[vShader::Index(stage)]; }

/// The pass's common sources, then the stage's own. In a client's pass, the engine's of both come first.
vStageCompiler::Sources ListSources(const vEffectPass& pass, Stage stage) {
  const vArray<ZUN::vString>& common = pass.commonShaders;
  const vArray<ZUN::vString>& own = pass.stageShaders[vShader::Index(stage)];
  vStageCompiler::Sources sources;
  // clientStart stays unset here, which marks the whole text as having no client part.
  if (!pass.engineSources) {
    sources.names.assign(common.begin(), common.end());
    sources.names.insert(sources.names.end(), own.begin(), own.end());
    return sources;
  }
  // The count is clamped to the list: 5 engine sources claimed for a list of 3 names gives the
  // end, so all 3 count as the engine's.
  const auto split = [](const vArray<ZUN::vString>& names, uint32_t engineCount) {
    return names.begin() + std::min(engineCount, names.Count());
  };
  const auto commonSplit = split(common, pass.engineSources->common);
  const auto ownSplit = split(own, pass.engineSources->stages[vShader::Index(stage)]);
  // With common {a, b, c}, 2 of them the engine's, and own {d, e}, 1 of them the engine's, the
  // result is a, b, d, c, e and clientStart is 3.
  sources.names.assign(common.begin(), commonSplit);
  sources.names.insert(sources.names.end(), own.begin(), ownSplit);
  // Has to be read between the two halves. If the client adds no names, it equals the final count
  // and points past the last one.
  sources.clientStart = sources.names.size();
  sources.names.insert(sources.names.end(), commonSplit, common.end());
  sources.names.insert(sources.names.end(), ownSplit, own.end());
  return sources;
}

std::string JoinNames(std::span<const ZUN::vString> names, std::string_view terminator) {
  std::string text;
  for (const ZUN::vString& name : names) AppendText(text, name, terminator);
  return text;
}

vStatus TranslateToSPIRV(const vShaderPipeline::Desc::PipelineLayout& layout, vShader::Desc& desc) {
  // The translator is created on first use, and fetched again afterwards because creation may
  // leave none.
  if (!vSLToSPIRVManager::GetInstance()) vSLToSPIRVManager::CreateInstance();
  const vSLToSPIRVManager* translator = vSLToSPIRVManager::GetInstance();
  if (!translator) return kStatusFail;
  // The source is moved out of the description, which keeps only an empty one afterwards, even if
  // translation fails.
  return translator->Translate(layout, std::exchange(desc.source, {}), desc.macros, desc.stage, desc.spirv,
                               desc.concatenation.Get());
}

uint32_t LineAt(std::string_view text, size_t position) {
  return static_cast<uint32_t>(std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(position), '\n')) + 1;
}

}  // namespace

vStatus vStageCompiler::BuildStages(const vEffectPass& pass, uint32_t stageMask, const vShaderDefines& macros) {
  // A stage needs sources of its own; common ones alone do not make it wanted. This also
  // guarantees that the list from ListSources is not empty, which the calls of names.back() rely
  // on.
  const auto isWanted = [&](Stage stage) {
    return (stageMask & vShader::Bit(stage)) != 0 && !pass.stageShaders[vShader::Index(stage)].IsEmpty();
  };
  m_clientMacros.clear();
  for (const vEffectNamePair& macro : pass.macros) {
    // A host program passes on no macros, and a client's list ends at the first macro without a
    // name.
    if (m_clientOrigin.empty() || macro.first.IsEmpty()) break;
    m_clientMacros.push_back({std::string(macro.first.View()), std::string(macro.second.View()),
                              m_clientFile + ":" + std::to_string(macro.line)});
  }
  std::vector<Stage> falling;  // back on the fallback shader each, and so compiled together
  for (const Stage stage : kMainStages) {
    if (isWanted(stage) && !vShader::IsRayTracing(stage)) falling.push_back(stage);
  }
  const vStatus raster = _CompileStagesWithFallback(pass, falling, macros);
  // Does nothing if the batch already handed the work to the back-end, since that emptied the
  // member. It stands before the failure check so that the caller's work is also done when the
  // batch gave up early.
  if (m_whileCompiling) std::exchange(m_whileCompiling, {})();
  if (Failed(raster)) return kStatusFail;
  for (const Stage stage : kMainStages) {
    if (isWanted(stage) && vShader::IsRayTracing(stage) && Failed(_CompileRayTracingStage(pass, stage, macros))) {
      return kStatusFail;
    }
  }

  // Appended first, so that the program owns what has been compiled if a later stage fails.
  vHitGroupShaders* group = m_program.hitGroups.Emplace();
  if (!group) return kStatusFail;
  for (const auto& [stage, field] : kHitGroupStages) {
    if (isWanted(stage) && Failed(_CompileHitGroupStage(pass, stage, macros, group->*field))) return kStatusFail;
  }
  return kStatusOk;
}

vStatus vStageCompiler::CompileFallbackStage(Stage stage) {
  const auto text = vShaderConcatenation::Create();
  if (!text) return kStatusFail;
  const vResourcesGenerationDescription none;
  // A missing fallback source is only logged; the status still comes from the compile below.
  if (!m_toolkit.sources.FindShaderSource(m_toolkit.fallbackShader.GetString())) {
    ZUN::LogQova(ZUN::kLogError,
                 "the fallback shader %s, which a stage that does not compile is drawn with, is found "
                 "nowhere",
                 m_toolkit.fallbackShader.GetString());
  }
  // Whatever else is missing from the text, the compiler reports.
  vStageAssembler::GenerateStage(m_toolkit.openGLWriter, m_toolkit.sources,
                                 {stage, {&m_toolkit.fallbackShader, 1}, none}, text.Get());
  // No macros of the permutation go in, but _Describe still adds the stage's define. A failure
  // here has no further fallback and ends the build.
  return _CompileStage(m_program.Shader(stage), text, stage, {}, "error");
}

vStatus vStageCompiler::_CompileStagesWithFallback(const vEffectPass& pass, std::span<const Stage> stages,
                                                   const vShaderDefines& macros) {
  // Grows in step with `descs`, so that an index into the results finds its stage. If Fragment of
  // Vertex, Fragment and Geometry cannot be assembled, this holds Vertex and Geometry, and result
  // 1 is Geometry's.
  std::vector<Stage> described;
  std::vector<vShader::Desc> descs;
  for (const Stage stage : stages) {
    const Sources sources = ListSources(pass, stage);
    const SourceNames& names = sources.names;
    const auto text =
        _Assemble({stage, names, m_program.declarations, pass.streams[vShader::Index(stage)], sources.clientStart});
    // The check has to precede _Describe, which moves the source out of the text.
    if (!text || _RewritesEngineCode(*text, stage, pass)) {
      if (Failed(CompileFallbackStage(stage))) return kStatusFail;
      continue;
    }
    described.push_back(stage);
    descs.push_back(_Describe(text, stage, macros, names.back()));
  }
  std::vector<handletd<vShader>> shaders(descs.size());
  {
    VRENDER_PROFILE_SCOPE("ShaderBuilder::CompileStage");
    // Ends with this block, before any fallback is compiled; _CompileStage opens a scope of its
    // own.
    std::optional<vGraphicsCore::vOriginScope> named;
    _NamePermutation(named);
    // Emptying the member while handing the work over keeps BuildStages from running it a second
    // time.
    vGraphicsCore::CreateShaders(nullptr, descs, !vShaderBuilder::IsIntrospectionEnabled(), shaders,
                                 std::exchange(m_whileCompiling, {}));
  }
  for (size_t index = 0; index < descs.size(); ++index) {
    m_program.Shader(described[index]) = shaders[index];
    // A null handle marks a stage that did not compile.
    if (shaders[index]) continue;
    if (Failed(CompileFallbackStage(described[index]))) return kStatusFail;
  }
  return kStatusOk;
}

vStatus vStageCompiler::_CompileRayTracingStage(const vEffectPass& pass, Stage stage, const vShaderDefines& macros) {
  const Sources sources = ListSources(pass, stage);
  const SourceNames& names = sources.names;
  const auto text = _Assemble({stage, names, m_program.declarations, {}, sources.clientStart});
  // Only a text that cannot be assembled leads to the fallback here. A refused define or a failed
  // compile fails the stage, and BuildStages with it.
  if (!text) return CompileFallbackStage(stage);
  if (_RewritesEngineCode(*text, stage, pass)) return kStatusFail;
  return _CompileStage(m_program.Shader(stage), text, stage, macros, names.back());
}

vStatus vStageCompiler::_CompileHitGroupStage(const vEffectPass& pass, Stage stage, const vShaderDefines& macros,
                                              handletd<vShader>& shader) {
  const Sources sources = ListSources(pass, stage);
  const SourceNames& names = sources.names;
  const auto text = _Assemble({stage, names, m_program.declarations, {}, sources.clientStart});
  if (!text || _RewritesEngineCode(*text, stage, pass)) return kStatusFail;
  // The shader is named after all its sources, where the other stages use just the last one.
  return _CompileStage(shader, text, stage, macros, JoinNames(names, "_"));
}

bool vStageCompiler::_RewritesEngineCode(const vShaderConcatenation& text, Stage stage, const vEffectPass& pass) const {
  // Host programs are not checked, nor are client passes that bring no defines.
  if (m_clientOrigin.empty() || (pass.macros.IsEmpty() && pass.clientOptions.IsEmpty())) return false;
  // By name, whether the define is an option of the file's rather than a macro.
  std::map<std::string_view, bool> defineNames;
  // emplace keeps the first entry, so a name that is both a macro and an option is reported as a
  // macro.
  for (const vEffectNamePair& macro : pass.macros) defineNames.emplace(macro.first.View(), false);
  for (const ZUN::vString& option : pass.clientOptions) defineNames.emplace(option.View(), true);

  // Everything ahead of the client's text is the engine's: declarations, internal shaders, base sources and main.
  const std::string_view source = text.GetSource();
  // A prefix of `source`, so a position found in it is valid in both. If the client's text starts
  // past the end, the whole source is searched.
  const std::string_view engineCode = source.substr(0, std::min<uint64_t>(text.GetClientTextStart(), source.size()));
  std::string_view define;
  bool isOption = false;
  size_t where = 0;
  // Identifiers are compared whole: a client macro `color` is refused if the engine's code uses
  // `color`, but not for `colorMap`.
  ZUN::ForEachIdentifier(engineCode, [&](std::string_view identifier, size_t position) {
    const auto found = defineNames.find(identifier);
    if (found == defineNames.end()) return false;
    define = identifier;
    isOption = found->second;
    where = position;
    return true;
  });
  if (define.empty()) return false;
  // Once for the program: the define reaches every stage of the pass.
  if (!std::exchange(m_hasToldRewrite, true)) {
    ZUN::LogQova(ZUN::kLogError, "%s: %s is refused: its %s %s would rewrite the engine's code, at %s",
                 m_clientOrigin.c_str(), GetName(stage), isOption ? "SHADER_OPTION" : "macro",
                 std::string(define).c_str(), text.DescribeLine(LineAt(source, where)).c_str());
  }
  return true;
}

ZUN::vSmartPtr<vShaderConcatenation> vStageCompiler::_Assemble(const vStageAssembler::Stage& stage) const {
  VRENDER_PROFILE_SCOPE("ShaderBuilder::GenerateStage");
  // Ray-tracing stages are declared in the Vulkan form, as _CompileStage later translates them to
  // SPIR-V.
  const auto* writer = vShader::IsRayTracing(stage.stage) ? m_toolkit.vulkanWriter : m_toolkit.openGLWriter;
  auto text = vShaderConcatenation::Create(m_toolkit.internalShaders);
  text->SetClientOrigin(m_clientOrigin);
  text->SetClientMacros(m_clientMacros);
  if (Succeeded(vStageAssembler::GenerateStage(writer, m_toolkit.sources, stage, text.Get()))) return text;
  _LogConcatenationFailure(stage);
  return nullptr;
}

vShader::Desc vStageCompiler::_Describe(const ZUN::vSmartPtr<vShaderConcatenation>& text, Stage stage,
                                        const vShaderDefines& macros, std::string_view name) {
  vShader::Desc desc{.stage = stage,
                     .name = ZUN::vString(name),
                     .source = text->MoveSource(),
                     .macros = macros,
                     .concatenation = text};
  // Added to the description's own copy, so one stage's define does not leak into the caller's
  // macros and the next stage.
  desc.macros.Append({GetName(stage), "1"});
  return desc;
}

vStatus vStageCompiler::_CompileStage(handletd<vShader>& shader, const ZUN::vSmartPtr<vShaderConcatenation>& text,
                                      Stage stage, const vShaderDefines& macros, std::string_view name) const {
  VRENDER_PROFILE_SCOPE("ShaderBuilder::CompileStage");
  vShader::Desc desc = _Describe(text, stage, macros, name);
  std::optional<vGraphicsCore::vOriginScope> named;
  _NamePermutation(named);
  // Raster and compute stages go to the back-end as source; a ray-tracing stage is created only
  // once its SPIR-V exists. The handle alone decides the status, so it must be null on entry.
  if (!vShader::IsRayTracing(stage) || Succeeded(TranslateToSPIRV(m_layout, desc))) {
    vGraphicsCore::CreateShader(nullptr, std::move(desc), !vShaderBuilder::IsIntrospectionEnabled(), &shader);
  }
  return shader ? kStatusOk : kStatusFail;
}

// For the effect "sky" without options this gives "the effect sky (options: none)".
std::string vStageCompiler::DescribePermutation(const char* effectName, const std::string& options) {
  return "the effect " + std::string(effectName ? effectName : "") +
         " (options: " + (options.empty() ? "none" : options) + ")";
}

// The caller owns the optional, so the naming lasts as long as the caller's block. For a client's
// program it stays empty.
void vStageCompiler::_NamePermutation(std::optional<vGraphicsCore::vOriginScope>& scope) const {
  // The back-end's message of a failed compile names the file and the line; it knows no effects.
  if (m_clientOrigin.empty()) scope.emplace(m_permutation.c_str());
}

void vStageCompiler::_LogConcatenationFailure(const vStageAssembler::Stage& stage) const {
  // A client's program gets a single message that names its origin; a host program gets a heading
  // and then the list of names.
  if (!m_clientOrigin.empty()) {
    std::string names;
    for (const ZUN::vString& name : stage.sourceNames) {
      if (!names.empty()) names += ", ";
      names += name.View();
    }
    ZUN::LogQova(ZUN::kLogError, "%s: %s is refused: its sources %s cannot be put together", m_clientOrigin.c_str(),
                 GetName(stage.stage), names.c_str());
    return;
  }
  ZUN::LogQova(ZUN::kLogError, "FAILED TO CONCATENATE IN %s FOLLOWING SOURCES : ", GetName(stage.stage));
  ZUN::LogQova(ZUN::kLogError, "%s", JoinNames(stage.sourceNames, ",").c_str());
}
