// The builder's requests, and the cache that answers them.

#include <algorithm>

#include "effects/vEffect.h"
#include "kernel/vLog.h"
#include "scene/vMaterial.h"
#include "shaders/Text.h"
#include "shaders/vShaderBuilderImpl.h"

namespace {

constexpr const char* kErrorName = "error";
constexpr const char* kDefaultName = "Default";
constexpr const char* kHitGroupTechnique = "RT";

// Null names become empty strings, so neither the key text nor the builder meets a null. Hit
// groups, material and createPipeline are not parameters: callers that need them set them on the
// result before asking.
vPermutationRequest MakeRequest(const char* effect, const char* technique, const char* pass,
                                vShaderOptions::Handle options, handletd<vPassParameters> passParameters,
                                bool introspection) {
  return {effect ? effect : "", technique ? technique : "", pass ? pass : "", options, passParameters, introspection};
}

std::string FormatKeyText(const vPermutationRequest& request) {
  return vShaderCacheKey::FormatText({request.effect, request.technique, request.pass});
}

/// Outputs are optional.
template <class T>
void Store(T* out, const T& value) {
  if (out) *out = value;
}

}  // namespace

// The pipeline is written for the error effect's program too, so a caller must read the status to
// tell which one it got. With no program at all the output stays untouched.
vStatus vShaderBuilderImpl::GetShader(handletd<vShaderPipeline>* pipeline,
                                      vResourcesGenerationDescription* declarations, const char* effect,
                                      const char* technique, const char* pass, handletd<vShaderOptions> options,
                                      handletd<vPassParameters> passParameters, bool introspection, bool) {
  const vPermutationRequest request = MakeRequest(effect, technique, pass, options, passParameters, introspection);
  const auto [status, program] = _Answer({FormatKeyText(request), options, passParameters}, request, declarations);
  if (program) Store(pipeline, program->pipeline);
  return status;
}

vStatus vShaderBuilderImpl::GetRayTracingShader(handletd<vShaderPipeline>* pipeline, handletd<vShader>* rayGeneration,
                                                handletd<vShader>* miss, const vArray<vHitGroupShaders>* hitGroups,
                                                vResourcesGenerationDescription* declarations, const char* effect,
                                                const char* technique, const char* pass,
                                                handletd<vShaderOptions> options,
                                                handletd<vPassParameters> passParameters, bool introspection, bool) {
  vPermutationRequest request = MakeRequest(effect, technique, pass, options, passParameters, introspection);
  // The hit groups enter both the request and the key, so the same names asked with another list
  // give another cached program. A null list counts as an empty one.
  if (hitGroups) request.hitGroups = *hitGroups;
  // The pass parameters decide the slots of the program's resources, as for any other program.
  const vShaderCacheKey key(FormatKeyText(request), options, passParameters, request.hitGroups);
  const auto [status, program] = _Answer(key, request, declarations);
  if (program) {
    Store(pipeline, program->pipeline);
    Store(rayGeneration, program->Shader(vShader::Stage::RayGeneration));
    Store(miss, program->Shader(vShader::Stage::Miss));
  }
  return status;
}

// Gives the shaders for one material rather than a pipeline. The key text holds the name of the
// material's effect, not the material, so two materials of one effect share a program, while the
// same request for a material of another effect is built apart.
vStatus vShaderBuilderImpl::GetHitGroupShaders(vMaterial* material, vHitGroupShaders* hitGroup,
                                               vResourcesGenerationDescription* declarations, const char* effect,
                                               const char* technique, const char* pass,
                                               handletd<vShaderOptions> options,
                                               handletd<vPassParameters> passParameters, bool introspection, bool) {
  if (!material || !material->GetEffect()) return kStatusFail;
  vPermutationRequest request = MakeRequest(effect, technique, pass, options, passParameters, introspection);
  request.material = material;
  // Besides sparing the pipeline, this flag makes _GetErrorEffectProgram choose the RT technique
  // if the build fails.
  request.createPipeline = false;

  const std::string text = vShaderCacheKey::FormatHitGroupText(material->GetEffect()->GetDesc().name,
                                                               {request.effect, request.technique, request.pass});
  const auto [status, program] = _Answer({text, options, passParameters}, request, declarations);
  // Needs each program that answers such a request, the error effect's included, to hold at least
  // one hit group.
  if (program) Store(hitGroup, program->hitGroups[0]);
  return status;
}

void vShaderBuilderImpl::ClearCache() {
  // Effects keep the programs that they were answered with: rebuilt, they ask again for those that they draw with.
  _ForEachLoadedEffect([](vEffect& effect) { effect.Rebuild(); });
  _ClearCache(nullptr, {});
}

// The writers are lent as raw pointers and stay owned here. The error shaders go in as callbacks,
// so nothing is built for them until the builder calls for them.
vPermutationBuilder vShaderBuilderImpl::_GetPermutationBuilder() {
  return {{m_sources, m_concatenation, m_openGLWriter.get(), m_vulkanWriter.get(), m_fallbackShader,
           [this] { return _GetErrorShaders(kDefaultName, m_errorRasterShaders); },
           [this] { return _GetErrorShaders(kHitGroupTechnique, m_errorHitGroup); }},
          m_defaultOptions};
}

// Looks in m_programs, builds on a miss, and falls back to the error effect when the build fails.
// The declarations come from the program that answers, so a fallback reports the error effect's
// and not those of the failed one.
vShaderBuilderImpl::Answer vShaderBuilderImpl::_Answer(const vShaderCacheKey& key, const vPermutationRequest& request,
                                                       vResourcesGenerationDescription* declarations) {
  const vShaderCacheMap::Entry* entry = m_programs.Find(key);
  if (!entry) {
    // A failure is logged only if the builder filled this text and the key's text is not yet in
    // m_reportedFaults.
    std::string fault;
    if (auto built = _GetPermutationBuilder().BuildPermutation(request, &fault)) {
      EffectNames effects{request.effect};
      // _ClearCache erases by these names. A hit group program carries two, so clearing either the
      // requested effect or the material's drops it.
      if (request.material) effects.emplace(request.material->GetEffect()->GetDesc().name.View());
      entry = m_programs.Insert(key, {std::move(built), std::move(effects)});
    } else if (!fault.empty() && m_reportedFaults.insert(key.GetText()).second) {
      // A failed request is not cached, and comes again with every material of the effect.
      ZUN::LogQova(ZUN::kLogError, "Shader request %s : %s; the error effect draws in its place", key.GetText().c_str(),
                   fault.c_str());
    }
  }
  const vShaderProgram* program = entry ? entry->program.get() : _GetErrorEffectProgram(request);
  if (!program) return {};
  Store(declarations, program->declarations);
  return {entry ? kStatusOk : kStatusErrorEffect, program};
}

const vShaderProgram* vShaderBuilderImpl::_GetErrorEffectProgram(const vPermutationRequest& failed) {
  // A raster program always with its pipeline, so that one serves both kinds of request that draw; a hit group joins
  // the pipeline of the rays that it answers.
  const bool isHitGroup = !failed.createPipeline;
  vPermutationRequest request = MakeRequest(kErrorName, isHitGroup ? kHitGroupTechnique : kDefaultName, kDefaultName,
                                            failed.options, failed.passParameters, failed.introspection);
  request.createPipeline = !isHitGroup;
  // The failed effect's name is not in the key, so effects that fail with the same options and
  // pass parameters share one program.
  const vShaderCacheKey key(FormatKeyText(request), request.options, request.passParameters);
  vShaderCacheMap::Entry* entry = m_errorEffectPrograms.Find(key);
  if (!entry) {
    auto built = _GetPermutationBuilder().BuildPermutation(request);
    // Neither logged nor remembered: the next failed request tries the error effect again.
    if (!built) return nullptr;
    entry = m_errorEffectPrograms.Insert(key, {std::move(built)});
  }
  // Done on a hit as well as after a build, so that _ClearCache knows each effect the program has
  // stood in for.
  entry->effects.emplace(failed.effect);
  return entry->program.get();
}

const vShaderProgram* vShaderBuilderImpl::_GetErrorShaders(const char* technique, ErrorShaders& shaders) {
  // Of no option set: whatever a client program's options, the error effect only draws its surfaces in one colour.
  if (!shaders.isBuilt) {
    vPermutationRequest request = MakeRequest(kErrorName, technique, kDefaultName, {}, {}, true);
    request.createPipeline = false;
    shaders.program = _GetPermutationBuilder().BuildPermutation(request);
    // Set even if the build gave nothing: the flag, not the pointer, stops a second attempt.
    shaders.isBuilt = true;
  }
  return shaders.program.get();
}

void vShaderBuilderImpl::_CreateErrorPipeline() {
  if (IsIntrospectionEnabled()) return;
  if (auto program = _GetPermutationBuilder().BuildErrorProgram()) {
    m_programs.Insert({kErrorName, {}, {}}, {std::move(program)});
  }
}

// A null effectName means every effect, and keptEffects wins over it. The two maps follow opposite
// rules: with null and B kept, a program tagged {A, B} leaves m_programs because A is cleared, but
// an error effect program tagged {A, B} stays because B is kept.
void vShaderBuilderImpl::_ClearCache(const char* effectName, const EffectNames& keptEffects) {
  // Emptied even when one effect is cleared, so a request that still fails is logged once more.
  m_reportedFaults.clear();
  const auto isKept = [&](const std::string& name) { return keptEffects.contains(name); };
  const auto isCleared = [&](const std::string& name) { return (!effectName || name == effectName) && !isKept(name); };
  // The built-in error program belongs to no effect, and so stays.
  m_programs.EraseIf([&](const EffectNames& effects) { return std::ranges::any_of(effects, isCleared); });
  // A program of the error effect may be in use by any of the effects that it stood in for.
  if (!effectName) {
    m_errorEffectPrograms.EraseIf([&](const EffectNames& effects) { return std::ranges::none_of(effects, isKept); });
  }
}
