#include "shaders/permutation/vStageCompiler.h"

#include <algorithm>
#include <set>
#include <utility>

#include "graphics/vProgramOperations.h"
#include "graphics/vSLToSPIRVManager.h"
#include "kernel/vLog.h"
#include "kernel/vProfiler.h"
#include "shaders/Text.h"
#include "shaders/sources/vShaderSources.h"
#include "shaders/vShaderBuilder.h"

namespace {

using Stage = vShader::Stage;

constexpr Stage kMainStages[] = {Stage::Vertex,         Stage::Fragment, Stage::Geometry,      Stage::TessControl,
                                 Stage::TessEvaluation, Stage::Compute,  Stage::RayGeneration, Stage::Miss};

constexpr std::pair<Stage, handletd<vShader> vHitGroupShaders::*> kHitGroupStages[] = {
    {Stage::AnyHit, &vHitGroupShaders::anyHit},
    {Stage::ClosestHit, &vHitGroupShaders::closestHit},
    {Stage::Intersection, &vHitGroupShaders::intersection},
};

const char* GetName(Stage stage) { return vShader::ShaderNames[vShader::Index(stage)]; }

std::vector<ZUN::vString> ListSources(const vEffectPass& pass, Stage stage) {
  const vArray<ZUN::vString>& own = pass.stageShaders[vShader::Index(stage)];
  std::vector<ZUN::vString> names(pass.commonShaders.begin(), pass.commonShaders.end());
  names.insert(names.end(), own.begin(), own.end());
  return names;
}

std::string JoinNames(std::span<const ZUN::vString> names, std::string_view terminator) {
  std::string text;
  for (const ZUN::vString& name : names) AppendText(text, name, terminator);
  return text;
}

vStatus TranslateToSPIRV(const vShaderPipeline::Desc::PipelineLayout& layout, vShader::Desc& desc) {
  if (!vSLToSPIRVManager::GetInstance()) vSLToSPIRVManager::CreateInstance();
  const vSLToSPIRVManager* translator = vSLToSPIRVManager::GetInstance();
  if (!translator) return kStatusFail;
  return translator->Translate(layout, std::exchange(desc.source, {}), desc.macros, desc.stage, desc.spirv,
                               desc.concatenation.Get());
}

/// Calls `found` with each identifier of the text and the line it stands on, counted from 1, until it returns true.
template <class Found>
void ForEachIdentifier(std::string_view text, Found found) {
  uint32_t line = 1;
  for (size_t at = 0; at < text.size();) {
    if (text[at] == '\n') ++line;
    if (!IsIdentifierCharacter(text[at])) {
      ++at;
      continue;
    }
    const size_t end = std::find_if_not(text.begin() + static_cast<ptrdiff_t>(at), text.end(), IsIdentifierCharacter) -
                       text.begin();
    const bool isNumber = text[at] >= '0' && text[at] <= '9';
    if (!isNumber && found(text.substr(at, end - at), line)) return;
    at = end;
  }
}

}  // namespace

vStatus vStageCompiler::BuildStages(const vEffectPass& pass, uint32_t stageMask, const vShaderDefines& macros) {
  const auto isWanted = [&](Stage stage) {
    return (stageMask & vShader::Bit(stage)) != 0 && !pass.stageShaders[vShader::Index(stage)].IsEmpty();
  };
  for (const Stage stage : kMainStages) {
    if (isWanted(stage) && Failed(_CompileMainStage(pass, stage, macros))) return kStatusFail;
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
  // Whatever is missing from the text, the compiler reports.
  vStageAssembler::GenerateStage(m_toolkit.openGLWriter, m_toolkit.sources,
                                 {stage, {&m_toolkit.fallbackShader, 1}, none}, text.Get());
  return _CompileStage(m_program.Shader(stage), text, stage, {}, "error");
}

vStatus vStageCompiler::_CompileMainStage(const vEffectPass& pass, Stage stage, const vShaderDefines& macros) {
  const SourceNames names = ListSources(pass, stage);
  const auto text = _Assemble({stage, names, m_program.declarations, pass.streams[vShader::Index(stage)]});
  if (!text) return CompileFallbackStage(stage);
  if (!_RewritesEngineCode(*text, stage, names, pass.macros) &&
      Succeeded(_CompileStage(m_program.Shader(stage), text, stage, macros, names.back()))) return kStatusOk;
  return vShader::IsRayTracing(stage) ? kStatusFail : CompileFallbackStage(stage);
}

vStatus vStageCompiler::_CompileHitGroupStage(const vEffectPass& pass, Stage stage, const vShaderDefines& macros,
                                              handletd<vShader>& shader) {
  const SourceNames names = ListSources(pass, stage);
  const auto text = _Assemble({stage, names, m_program.declarations});
  if (!text || _RewritesEngineCode(*text, stage, names, pass.macros)) return kStatusFail;
  return _CompileStage(shader, text, stage, macros, JoinNames(names, "_"));
}

bool vStageCompiler::_RewritesEngineCode(const vShaderConcatenation& text, Stage stage, std::span<const ZUN::vString> names,
                                         const vArray<vEffectNamePair>& macros) const {
  if (m_clientOrigin.empty() || macros.IsEmpty()) return false;
  std::set<std::string_view> ownSections;
  for (const ZUN::vString& name : names) {
    if (const vShaderSources::Source* source = m_toolkit.sources.FindShaderSource(name.GetString()))
      ownSections.insert(source->resolvedName);
  }
  std::set<std::string_view> macroNames;
  for (const vEffectNamePair& macro : macros) macroNames.insert(macro.first.View());

  std::string_view macro;
  uint32_t where = 0;
  ForEachIdentifier(text.GetSource(), [&](std::string_view identifier, uint32_t line) {
    if (!macroNames.contains(identifier)) return false;
    const vShaderConcatenation::Section* section = text.FindSection(line);
    if (section && !section->mayAddress && ownSections.contains(section->name)) return false;
    macro = identifier;
    where = line;
    return true;
  });
  if (macro.empty()) return false;
  // Once for the program: the macro reaches every stage of the pass.
  if (!std::exchange(m_hasToldRewrite, true)) {
    ZUN::LogQova(ZUN::kLogError, "%s: %s is refused: its macro %s would rewrite the engine's code, at %s",
                 m_clientOrigin.c_str(), GetName(stage), std::string(macro).c_str(), text.DescribeLine(where).c_str());
  }
  return true;
}

ZUN::vSmartPtr<vShaderConcatenation> vStageCompiler::_Assemble(const vStageAssembler::Stage& stage) const {
  VRENDER_PROFILE_SCOPE("ShaderBuilder::GenerateStage");
  const auto* writer = vShader::IsRayTracing(stage.stage) ? m_toolkit.vulkanWriter : m_toolkit.openGLWriter;
  auto text = vShaderConcatenation::Create(m_toolkit.internalShaders);
  text->SetClientOrigin(m_clientOrigin);
  if (Succeeded(vStageAssembler::GenerateStage(writer, m_toolkit.sources, stage, text.Get()))) return text;
  _LogConcatenationFailure(stage);
  return nullptr;
}

vStatus vStageCompiler::_CompileStage(handletd<vShader>& shader, const ZUN::vSmartPtr<vShaderConcatenation>& text,
                                      Stage stage, const vShaderDefines& macros, std::string_view name) const {
  VRENDER_PROFILE_SCOPE("ShaderBuilder::CompileStage");
  vShader::Desc desc{.stage = stage,
                     .name = ZUN::vString(name),
                     .source = text->MoveSource(),
                     .macros = macros,
                     .concatenation = text};
  desc.macros.Append({GetName(stage), "1"});

  if (!vShader::IsRayTracing(stage) || Succeeded(TranslateToSPIRV(m_layout, desc))) {
    vGraphicsCore::CreateShader(nullptr, std::move(desc), !vShaderBuilder::IsIntrospectionEnabled(), &shader);
  }
  if (shader) return kStatusOk;
  if (!text->GetClientOrigin().empty()) return kStatusFail;  // the back-end's message names the effect
  // The back-end has logged the compiler's message, but knows no effects.
  ZUN::LogQova(ZUN::kLogError, "Could not compile the %s %s of the effect %s (options: %s)", GetName(stage),
               std::string(name).c_str(), m_effectName, m_options.empty() ? "none" : m_options.c_str());
  return kStatusFail;
}

void vStageCompiler::_LogConcatenationFailure(const vStageAssembler::Stage& stage) {
  ZUN::LogQova(ZUN::kLogError, "FAILED TO CONCATENATE IN %s FOLLOWING SOURCES : ", GetName(stage.stage));
  ZUN::LogQova(ZUN::kLogError, "%s", JoinNames(stage.sourceNames, ",").c_str());
}
