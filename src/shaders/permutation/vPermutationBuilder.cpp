#include "shaders/permutation/vPermutationBuilder.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/vResourceManager.h"
#include "effects/BaseName.h"
#include "effects/FindByName.h"
#include "effects/vEffect.h"
#include "effects/vQOVALoader.h"
#include "graphics/vProgramOperations.h"
#include "graphics/vRasterizerManager.h"
#include "kernel/vFormat.h"
#include "kernel/vProfiler.h"
#include "passes/vPassParameters.h"
#include "scene/vMaterial.h"
#include "shaders/Text.h"
#include "shaders/permutation/PipelineDescription.h"
#include "shaders/permutation/vDeclarationSelector.h"

namespace {

constexpr const char* kStageDefines[vShader::kStageCount] = {
    "UseVertexStage",         "UseFragmentStage", "UseGeometryStage",     "UseTessControlStage",
    "UseTessEvaluationStage", "UseComputeStage",  "UseRaygenStage",       "UseAnyHitStage",
    "UseClosestHitStage",     "UseMissStage",     "UseIntersectionStage", "UseCallableStage"};

constexpr std::pair<vEffectPass::Attribute, const char*> kAttributeDefines[] = {
    {vEffectPass::Attribute::TextureCoordinates1, "NeedTexCoord1"},
    {vEffectPass::Attribute::TextureCoordinates2, "NeedTexCoord2"},
    {vEffectPass::Attribute::Tangent, "NeedTangent"},
    {vEffectPass::Attribute::Binormal, "NeedBinormal"},
};

template <class Record>
const Record* FindIgnoringCase(const vArray<Record>& records, std::string_view name) {
  for (const Record& record : records) {
    if (ZUN::EqualsIgnoringCase(record.name, name)) return &record;
  }
  return nullptr;
}

/// The appended copy, or null when the name is declared already.
template <class Record>
Record* AppendIfNew(vArray<Record>& records, const Record& record) {
  return FindByName(records, record.name) ? nullptr : records.Emplace(record);
}

}  // namespace

vEffectDesc MergeHitGroupDeclarations(const vEffectDesc& pipelineEffect, const vEffectDesc& hitEffect,
                                      handletd<vPassParameters> passParameters) {
  vEffectDesc merged = pipelineEffect;
  for (const vEffectConstantBufferDecl& buffer : hitEffect.constantBuffers) {
    if (auto* added = AppendIfNew(merged.constantBuffers, buffer)) added->merged = true;
  }
  for (const auto& buffer : hitEffect.unorderedBuffers) {
    if (auto* added = AppendIfNew(merged.unorderedBuffers, buffer)) added->merged = true;
  }
  for (const auto& image : hitEffect.images) AppendIfNew(merged.images, image);

  const GlobalParametersTable2& passSlots = vPassParameters::GetTable(passParameters);
  for (const vEffectTextureDesc& texture : hitEffect.textures) {
    if (texture.isVariableSize || passSlots.slots.Contains(texture.name)) continue;
    if (auto* added = AppendIfNew(merged.textures, texture)) added->merged = true;
  }
  merged.samplers.AppendRange(hitEffect.samplers.Data(), hitEffect.samplers.Count());
  return merged;
}

namespace {

/// What of the hit effect's the merge leaves out for a resource of the same name of the rays' program, which the hit
/// stages then read under the hit effect's name: "its SAMPLER Map has the name of a texture", or "" where nothing is.
std::string FindSharedResource(const vEffectDesc& pipelineEffect, const vEffectDesc& hitEffect,
                               handletd<vPassParameters> passParameters) {
  for (const vEffectUnorderedBufferDesc& buffer : hitEffect.unorderedBuffers) {
    if (!buffer.isUnorderedBuffer && FindByName(pipelineEffect.unorderedBuffers, buffer.name))
      return JoinText("its STRUCTURED_BUFFER ", buffer.name, " has the name of a buffer");
  }
  const GlobalParametersTable2& passSlots = vPassParameters::GetTable(passParameters);
  for (const vEffectTextureDesc& texture : hitEffect.textures) {
    if (!texture.isVariableSize && !passSlots.slots.Contains(texture.name) &&
        FindByName(pipelineEffect.textures, texture.name)) {
      return JoinText("its SAMPLER ", texture.name, " has the name of a texture");
    }
  }
  for (const vEffectImageDesc& image : hitEffect.images) {
    if (FindByName(pipelineEffect.images, image.name))
      return JoinText("its IMAGE ", image.name, " has the name of an image");
  }
  return {};
}

/// A client effect's file, as the back-end's messages name it; empty for an effect of the engine's own format.
std::string FindClientFile(const vEffect& effect) {
  const ZUN::vString& type = effect.GetResourceType();
  if (type.View() != "PQOVA_1" && type.View() != "PQOVA_0") return {};
  const vResourceManager* resources = vResourceManager::GetInstance();
  ZUN::vString file;
  if (!resources || Failed(resources->FindResourceW(type.GetString(), effect.GetResourceName().GetString(), file))) {
    file = effect.GetResourceName();
  }
  return std::string(file.View());
}

}  // namespace

std::unique_ptr<vShaderProgram> vPermutationBuilder::BuildPermutation(const vPermutationRequest& request,
                                                                      std::string* fault) const {
  VRENDER_PROFILE_SCOPE("ShaderBuilder::BuildPermutation");
  using enum vQOVALoader::EFormat;
  // Not with the error effect in place of one that does not load: its program would be kept under the wrong name.
  const ZUN::vSmartPtr effect = vQOVALoader::LoadEffect({Effect, PQOVA_0, PQOVA_1}, request.effect, false);
  const auto fail = [&](std::string why) -> std::unique_ptr<vShaderProgram> {
    if (fault) *fault = std::move(why);
    return nullptr;
  };
  // A type's default resource, which stands in for a name that does not load, has a name of its own.
  if (!effect || !ZUN::EqualsIgnoringCase(effect->GetDesc().name.View(), GetBaseName(request.effect)))
    return fail("the effect does not load");
  if (effect->IsRefused()) return nullptr;  // as its refusal told
  const vEffectDesc& desc = effect->GetDesc();
  const vEffectTechnique* technique = FindIgnoringCase(desc.techniques, request.technique);
  if (!technique) return fail(ZUN::Format("the effect has no technique %s", request.technique));
  const vEffectPass* pass = FindIgnoringCase(technique->passes, request.pass);
  if (!pass) return fail(ZUN::Format("its technique %s has no pass %s", technique->name.GetString(), request.pass));

  const std::string file = FindClientFile(*effect);
  // What the back-end's messages call a client effect's pass.
  const ClientFile client{file, file.empty() ? file : JoinText("client effect ", file, ", pass ", pass->name)};
  if (!request.material) return _BuildProgram(request, desc, *pass, client);
  // Its raster stages would give a hit group of no shaders, at which rays stop and show what they carried.
  const std::string origin = client.origin.empty() ? std::string() : client.origin + ": ";
  if (!pass->isRayTracing) {
    return fail(JoinText(origin, "its technique ", technique->name, " has no RAYTRACING_PASS ", pass->name,
                         ", which the rays would hit"));
  }
  const vEffectDesc& pipelineEffect = request.material->GetEffect()->GetDesc();
  // The host's effects may share the rays' resources by their names.
  if (const std::string shared = FindSharedResource(pipelineEffect, desc, request.passParameters);
      !client.path.empty() && !shared.empty()) {
    return fail(JoinText(origin, shared, " of the rays' program ", pipelineEffect.name,
                         ", which its hit stages would read in its place"));
  }
  return _BuildProgram(request, MergeHitGroupDeclarations(pipelineEffect, desc, request.passParameters), *pass, client);
}

std::unique_ptr<vShaderProgram> vPermutationBuilder::BuildErrorProgram() const {
  auto program = std::make_unique<vShaderProgram>();
  vShaderPipeline::Desc desc;
  desc.name = "error";
  desc.introspection = false;
  vStageCompiler compiler(m_toolkit, desc.layout, desc.name.c_str(), *program);
  for (uint32_t stage = 0; stage <= vShader::Index(vShader::Stage::Compute); ++stage) {
    if (Failed(compiler.CompileFallbackStage(static_cast<vShader::Stage>(stage)))) return nullptr;
  }
  desc.shaders = program->shaders;
  vGraphicsCore::CreateShaderPipeline(nullptr, desc, true, &program->pipeline);
  return program->pipeline ? std::move(program) : nullptr;
}

bool IsCommonOption(std::string_view name) {
  using Option = vShaderOptions::ECommonShaderOption;
  for (uint32_t index = 0; index < vShaderOptions::kCommonOptionCount; ++index) {
    if (name == vShaderOptions::GetCommonOptionString(static_cast<Option>(index))) return true;
  }
  return false;
}

bool IsBuilderDefine(std::string_view name) {
  return std::ranges::count(kStageDefines, name) > 0 || std::ranges::count(vShader::ShaderNames, name) > 0 ||
         std::ranges::any_of(kAttributeDefines, [&](const auto& entry) { return name == entry.second; }) ||
         IsCommonOption(name);
}

// The macros of a client's pass come last: of several defines with one name the first counts, and an option or define
// of the engine must never give way to one.
vShaderDefines vPermutationBuilder::_ComposeDefines(const vEffectPass& pass, vShaderOptions::Handle options) const {
  vShaderDefines defines;
  vShaderOptions::ListOptions(vShaderOptions::CombineOptions(m_defaultOptions, options), defines);
  for (const auto& [name, value] : pass.defines) defines.Append({name, ZUN::vString(std::to_string(value))});
  for (const auto& [attribute, name] : kAttributeDefines) {
    if (pass.UsesAttribute(attribute)) defines.Append({name, "1"});
  }
  for (const vEffectNamePair& macro : pass.macros) defines.Append({macro.first, macro.second});
  return defines;
}

std::unique_ptr<vShaderProgram> vPermutationBuilder::_BuildProgram(const vPermutationRequest& request,
                                                                   const vEffectDesc& effect, const vEffectPass& pass,
                                                                   const ClientFile& client) const {
  vShaderDefines defines = _ComposeDefines(pass, request.options);
  vShaderPipeline::Desc desc;
  desc.passParameters = request.passParameters.value;
  desc.introspection = request.introspection;
  desc.isRayTracing = pass.isRayTracing;
  desc.fragmentOutputs = PlaceFragmentOutputs(pass, defines);
  const uint32_t stageMask = _SelectStages(pass, defines);

  auto program = std::make_unique<vShaderProgram>();
  const GlobalParametersTable2& passSlots = vPassParameters::GetTable(request.passParameters);
  program->declarations = vDeclarationSelector::Select(effect, defines, passSlots, pass.isRayTracing);
  FillPipelineBindings(desc.layout, effect, pass, program->declarations, passSlots);

  // A client's program that compiles may still meet a mesh or a target that it cannot draw. The error effect's shaders,
  // which then draw, are built while the client's stages compile elsewhere, the first time in a host.
  const bool mayFail =
      !client.origin.empty() && request.createPipeline && stageMask & vShader::Bit(vShader::Stage::Vertex);
  const vShaderProgram* error = nullptr;
  // And a client's hit group may be what keeps the rays' pipeline from being made.
  const bool hasHitGroups =
      std::ranges::any_of(request.hitGroups, [](const vHitGroupShaders& group) { return group != vHitGroupShaders{}; });
  const vShaderProgram* errorHitGroup = hasHitGroups && m_toolkit.errorHitGroup ? m_toolkit.errorHitGroup() : nullptr;
  if (errorHitGroup && !errorHitGroup->hitGroups.IsEmpty()) desc.fallbackHitGroup = errorHitGroup->hitGroups[0];

  vStageCompiler compiler(m_toolkit, desc.layout, request.effect, *program, _DescribeOptions(request.options));
  compiler.HoldToClientRules(client.origin, client.path);
  if (mayFail && m_toolkit.errorShaders) compiler.DoWhileCompiling([&] { error = m_toolkit.errorShaders(); });
  if (Failed(compiler.BuildStages(pass, stageMask, defines))) return nullptr;
  if (error) desc.fallbackShaders = error->shaders;
  if (Failed(_CompletePipeline(request, effect, pass, desc, *program))) return nullptr;
  return program;
}

std::string vPermutationBuilder::_DescribeOptions(vShaderOptions::Handle options) const {
  vShaderDefines defines;
  vShaderOptions::ListOptions(vShaderOptions::CombineOptions(m_defaultOptions, options), defines);
  std::string text;
  for (const auto& [name, value] : defines) {
    text += (text.empty() ? "" : ", ") + std::string(name.View()) + "=" + std::string(value.View());
  }
  return text;
}

bool vPermutationBuilder::_HasStageDefine(const vShaderDefines& defines, uint32_t stage) {
  return FindByName(defines, kStageDefines[stage]) != nullptr;  // with any value, 0 included
}

uint32_t vPermutationBuilder::_SelectStages(const vEffectPass& pass, vShaderDefines& defines) {
  uint32_t mask = 0;
  for (uint32_t stage = 0; stage < vShader::kStageCount; ++stage) {
    if (!pass.stageUsed[stage] && !_HasStageDefine(defines, stage)) continue;
    defines.Append({kStageDefines[stage], "1"});
    mask |= 1u << stage;
  }
  return mask;
}

vStatus vPermutationBuilder::_CompletePipeline(const vPermutationRequest& request, const vEffectDesc& effect,
                                               const vEffectPass& pass, vShaderPipeline::Desc& desc,
                                               vShaderProgram& program) {
  desc.shaders = program.shaders;
  if (program.Shader(vShader::Stage::RayGeneration)) {
    desc.hitGroups.AppendRange(request.hitGroups.data(), request.hitGroups.size());
  } else {
    desc.hitGroups = program.hitGroups;
  }
  const bool emulatesBlocks = vRasterizerManager::s_UBOEmulation && !effect.name.IsEmpty();
  if (emulatesBlocks && Failed(ReflectConstantBuffers(desc, effect))) return kStatusFail;
  if (Failed(CheckBindings(desc, pass, effect))) return kStatusFail;
  desc.name = effect.name.View();
  if (!request.createPipeline) return kStatusOk;

  VRENDER_PROFILE_SCOPE("ShaderBuilder::CreatePipeline");
  vGraphicsCore::CreateShaderPipeline(nullptr, desc, !request.introspection, &program.pipeline);
  return ToStatus(static_cast<bool>(program.pipeline));
}
