/*
 * Finds or builds the program of a pass for given shader options, pass parameters and, for ray
 * tracing, hit groups. On a cache miss the shader builder supplies the program, RecordStates puts
 * it into a state command together with the pass's states, and BindingCollector fills its binding
 * tables. Only finished programs enter the pass's cache, so a failed request is made again on the
 * next call. The overload that takes a material does not use this cache.
 */
#include "effects/runtime/BindingCollector.h"
#include "effects/vEffect.h"
#include "graphics/vCmdGroupManager.h"
#include "graphics/vRasterizerManager.h"
#include "graphics/vStateRecorder.h"
#include "kernel/MurmurHash3.h"
#include "kernel/vLog.h"
#include "shaders/vShaderBuilder.h"

namespace {

// A material's hit group shaders are requested under this fixed technique and pass.
constexpr const char* kHitGroupTechnique = "RT";
constexpr const char* kHitGroupPass = "Default";

void LogFailure(const char* effect, const char* technique, const char* pass) {
  ZUN::LogDefault(ZUN::kLogWarning, "GetShader failed. Effect : %s, technique : %s, pass : %s", effect, technique,
                  pass);
}

/// Asks the shader builder for the program, which it stores in `shader`.
vStatus RequestProgram(const char* effect, const vRuntimePass& pass, const vPermutationKey& key,
                       const vArray<vHitGroupShaders>* hitGroups, vRuntimeShader& shader,
                       vResourcesGenerationDescription& declarations) {
  vShaderBuilder* builder = vShaderBuilder::Instance();
  if (!builder) return kStatusFail;

  const char* technique = pass.techniqueName.GetString();
  // _GetPermutation reads the same setting again for BindingCollector. The two have to agree,
  // because without introspection the collector depends on the declarations requested here.
  const bool introspection = vShaderBuilder::IsIntrospectionEnabled();
  const bool bindless = vShaderBuilder::IsBindlessSupported();
  // The pointer selects the path, not the number of groups: an empty list still asks for a ray
  // tracing program.
  if (!hitGroups) {
    return builder->GetShader(&shader.shaderPipeline, &declarations, effect, technique, pass.passName.GetString(),
                              key.shaderOptions, key.passParameters, introspection, bindless);
  }
  // The names are bound by reference, so the builder writes both outputs straight into the shader.
  auto& [rayGeneration, miss] = shader.rayTracingOutputs;
  return builder->GetRayTracingShader(&shader.shaderPipeline, &rayGeneration, &miss, hitGroups, &declarations, effect,
                                      technique, pass.passName.GetString(), key.shaderOptions, key.passParameters,
                                      introspection, bindless);
}

void RecordStates(const vRuntimePass& pass, vRuntimeShader& shader) {
  // The pipeline handle must be set by now, so this runs after RequestProgram. States that the
  // pass lacks are not recorded.
  vStateRecorder recorder;
  recorder.SetShaderPipeline({shader.shaderPipeline});
  if (pass.rasterizerState) recorder.SetRasterizerState({pass.rasterizerState});
  if (pass.depthStencilState) recorder.SetDepthStencilState({pass.depthStencilState});
  if (pass.blendState) recorder.SetBlendState({pass.blendState});
  vCmdGroupManager::CreateStateCommand(recorder, shader.stateCommand, 0);
}

}  // namespace

size_t vPermutationKey::Hash::operator()(const vPermutationKey& key) const {
  // The hit groups are left out of the hash. Keys that differ only in them collide, and comparing
  // the keys has to tell them apart.
  const uint32_t handles[] = {key.shaderOptions.value, key.passParameters.value};
  return ZUN::MurmurHash3_x86_32(handles, sizeof handles, 0);
}

const vEffect::RuntimeShader* vEffect::GetPermutation(RuntimePass* pass, handletd<vShaderOptions> options,
                                                      handletd<vPassParameters> passParameters) const {
  return _GetPermutation(pass, options, passParameters, nullptr);
}

const vEffect::RuntimeShader* vEffect::GetPermutation(RuntimePass* pass, handletd<vShaderOptions> options,
                                                      handletd<vPassParameters> passParameters,
                                                      const vArray<vHitGroupShaders>& hitGroups) const {
  return _GetPermutation(pass, options, passParameters, &hitGroups);
}

// The cache owns the result. Its address stays the same as the cache grows, because the entries
// are held by unique_ptr, but Reload destroys it with the techniques.
const vEffect::RuntimeShader* vEffect::_GetPermutation(RuntimePass* pass, handletd<vShaderOptions> options,
                                                       handletd<vPassParameters> passParameters,
                                                       const vArray<vHitGroupShaders>* hitGroups) const {
  if (!pass) return nullptr;

  PermutationKey key{options, passParameters, {}};
  // The key takes its own copy of the list, since it outlives the call once it is in the cache.
  if (hitGroups) key.hitGroups.assign(hitGroups->begin(), hitGroups->end());
  if (const auto cached = pass->permutations.find(key); cached != pass->permutations.end()) return cached->second.get();

  // The shader stays local until it is complete, so each early return below frees it and leaves no
  // half-filled entry behind.
  auto shader = std::make_unique<RuntimeShader>();
  vResourcesGenerationDescription declarations;
  const vStatus status = RequestProgram(m_desc.name.GetString(), *pass, key, hitGroups, *shader, declarations);
  if (Failed(status)) {
    LogFailure(m_desc.name.GetString(), pass->techniqueName.GetString(), pass->passName.GetString());
    return nullptr;
  }
  // This status gets past the Failed check. Other passes go on with the program that came with it,
  // while a ray tracing pass gives null and logs nothing.
  if (status == vShaderBuilder::kStatusErrorEffect && pass->isRayTracing) return nullptr;
  // BindingCollector uses the instance without a check when it queries bindings.
  if (!vRasterizerManager::GetInstance()) return nullptr;

  shader->isRayTracing = pass->isRayTracing;
  shader->pipelineType = pass->pipelineType;
  RecordStates(*pass, *shader);

  BindingCollector bindings(m_desc, *pass, declarations, vShaderBuilder::IsIntrospectionEnabled(), *shader);
  // The list is in declaration order and includes buffers the program may not use. The collector
  // needs both to give user buffers the same indices as the parameter table.
  for (const LoadedConstantBuffer& loaded : m_loadedConstantBuffers)
    bindings.AddConstantBuffer(loaded.declaration, loaded.buffer->GetDesc(), *loaded.runtime);
  bindings.Finish();

  return pass->permutations.emplace(std::move(key), std::move(shader)).first->second.get();
}

vHitGroupShaders vEffect::GetPermutation(vMaterial* material, handletd<vShaderOptions> options,
                                         handletd<vPassParameters> passParameters,
                                         vResourcesGenerationDescription& resources) const {
  vShaderBuilder* builder = vShaderBuilder::Instance();
  vHitGroupShaders hitGroup;
  if (builder &&
      Succeeded(builder->GetHitGroupShaders(
          material, &hitGroup, &resources, m_desc.name.GetString(), kHitGroupTechnique, kHitGroupPass, options,
          passParameters, vShaderBuilder::IsIntrospectionEnabled(), vShaderBuilder::IsBindlessSupported())))
    return hitGroup;

  // A missing builder and a failed request are logged alike, and the caller gets an empty hit
  // group.
  LogFailure(m_desc.name.GetString(), kHitGroupTechnique, kHitGroupPass);
  return {};
}
