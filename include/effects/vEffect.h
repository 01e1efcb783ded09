#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "core/vRenderResource.h"
#include "effects/vConstantBuffer.h"
#include "effects/vConstantBufferRuntime.h"
#include "effects/vEffectDesc.h"
#include "effects/vEffectParametersTable.h"
#include "effects/vRuntimePass.h"
#include "kernel/vArray.h"
#include "kernel/vBlob.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"
#include "kernel/vHash.h"
#include "kernel/vSmartPtr.h"

class vMaterial;
struct vResourcesGenerationDescription;

/// The runtime form of an effect description: its constant buffers, render states, samplers and passes, and the shader
/// permutations that materials have asked for. Materials are its instances.
///
/// It lives as long as a `ZUN::vSmartPtr` refers to it; each material holds one. It belongs to the frame thread, except
/// that any thread may add and remove using materials while it is not being reloaded.
class VRENDER_API vEffect : public vRenderResource {
 public:
  using Desc = vEffectDesc;
  using Technique = vEffectTechnique;
  using Pass = vEffectPass;
  using StreamDesc = vEffectStreamDesc;
  using NamePair = vEffectNamePair;
  using ConditionGroup = vEffectConditionGroup;
  using ConditionList = vEffectConditionList;
  using ConstantBufferDecl = vEffectConstantBufferDecl;
  using UniformDecl = vEffectUniformDecl;
  using SamplerDesc = vEffectSamplerDesc;
  using SamplerDeclaration = vEffectSamplerDeclaration;
  using TextureDesc = vEffectTextureDesc;
  using ImageDeclaration = vEffectImageDeclaration;
  using ImageDesc = vEffectImageDesc;
  using BufferDesc = vEffectBufferDesc;
  using UnorderedBufferDesc = vEffectUnorderedBufferDesc;
  using AccelerationStructureDesc = vEffectAccelerationStructureDesc;
  using DepthStencilStateDesc = vEffectDepthStencilStateDesc;
  using BlendStateDesc = vEffectBlendStateDesc;
  using RasterizerStateDesc = vEffectRasterizerStateDesc;

  using ParametersTable = vEffectParametersTable;
  using ParameterEntry = ParametersTable::ParameterEntry;
  using ResourceEntry = ParametersTable::ResourceEntry;
  using ResourceTable = ParametersTable::ResourceTable;
  using RuntimePass = vRuntimePass;
  using TextureSampler = vTextureSampler;
  using PermutationKey = vPermutationKey;
  using RuntimeShader = vRuntimeShader;
  using ResourceBinding = vResourceBinding;
  using UserConstantBuffer = vUserConstantBuffer;
  using SemanticConstantBuffer = vDynamicCBDesc;
  using SemanticWriter = vSemanticWriter;

  /// What the lookups of techniques and passes answer when they find nothing.
  static constexpr uint32_t kInvalidIndex = ~0u;

  /// Never null. While no back-end runs the effect is empty, and so it is, with a message, when two of its buffers,
  /// textures, images or samplers have one name. A constant buffer that cannot be loaded is left out.
  static vEffect* CreateInstance(const Desc& desc);

  const Desc& GetDesc() const { return m_desc; }
  /// The first texture of that name, or null.
  const TextureDesc* FindTexture(std::string_view name) const;

  const ParametersTable* GetParametersTable() const { return &m_parametersTable; }
  /// The same for every effect: the key of a name in the parameters table is its `ZUN::HashName`.
  uint32_t HashSeed() const { return 0; }

  /// One for each sampler state; states with equal descriptions share a sampler.
  const vArray<handletd<vSampler>>& GetSamplers() const { return m_samplerHandles; }
  handletd<vDescriptorSet> GetSamplerDescSet() const { return m_samplerDescriptorSet; }
  /// The index and sampler of the state of exactly that name; both 0 when there is none.
  std::pair<uint32_t, handletd<vSampler>> GetSampler(std::string_view name) const;

  /// Names of techniques and passes are case-sensitive here, and the first match wins.
  uint32_t GetTechniqueIndex(uint32_t nameHash) const;
  uint32_t GetTechniqueIndex(const char* name) const;
  uint32_t GetTechniqueCount() const { return static_cast<uint32_t>(m_runtimeTechniques.size()); }
  /// The name of the first technique that is `name` but for case, or null. For messages about a name that is not found.
  const char* FindTechniqueIgnoringCase(std::string_view name) const;
  /// 0 when there is no such technique.
  uint32_t GetPassCount(uint32_t technique) const;
  uint32_t GetPassIndex(uint32_t technique, const char* name) const;
  /// Null, with a message, for an index out of range. Valid until the effect is reloaded.
  RuntimePass* GetRuntimePass(uint32_t technique, uint32_t pass);

  /// The permutation of one of this effect's passes, built on first demand and valid until the effect is reloaded.
  /// One that does not build gives the error program, or, failing that, null; null is not remembered.
  const RuntimeShader* GetPermutation(RuntimePass* pass, handletd<vShaderOptions> options,
                                      handletd<vPassParameters> passParameters) const;
  /// The same for a ray-tracing pass with its hit groups. Such a pass never takes the error program.
  const RuntimeShader* GetPermutation(RuntimePass* pass, handletd<vShaderOptions> options,
                                      handletd<vPassParameters> passParameters,
                                      const vArray<vHitGroupShaders>& hitGroups) const;
  /// The hit shaders of technique "RT", pass "Default", for rays that `material` generates. All 0 on failure.
  vHitGroupShaders GetPermutation(vMaterial* material, handletd<vShaderOptions> options,
                                  handletd<vPassParameters> passParameters,
                                  vResourcesGenerationDescription& resources) const;

  /// Rebuilds the effect in place, between frames. Its materials keep their technique and the values of all the names
  /// that are still declared. A description with duplicate names is logged, and the current one is built again.
  void Reload(const Desc& desc);
  /// Rebuilds the effect from the description that it has, as `Reload` does, so that its materials ask the shader
  /// builder again for their programs. A refused effect stays refused.
  void Rebuild();
  /// Marks a client effect whose files, read again, broke a rule. Until it is reloaded it keeps the permutations that
  /// it has, and new ones take the error program: they would be built from sources that nothing has checked.
  void SetRefused() { m_isRefused = true; }
  bool IsRefused() const { return m_isRefused; }
  /// Unlike its address, this is never given to another effect, and a program that makes its effects in the same
  /// order gives them the same serials every run. Never 0.
  uint64_t GetSerial() const { return m_serial; }
  void AddUsingMaterial(vMaterial* material);
  void RemoveUsingMaterial(vMaterial* material);

  /// Whether a shader option of this name can change a program of the effect: the shader builder reads it, or one of
  /// the effect's conditions or shader sources names it. Found once for each build of the effect. Any thread.
  bool ReadsOption(std::string_view name) const;

  /// Replaces `out` with the default contents of each constant buffer that is not automatic.
  void CopyConstantBuffers(vArray<vBlob>& out) const;

  /// Does nothing: permutations die with their effect.
  static void ClearRuntimeShaders() {}

 private:
  struct LoadedConstantBuffer {
    uint32_t declaration = 0;  // position in m_desc.constantBuffers
    ZUN::vSmartPtr<vConstantBuffer> buffer;
    ZUN::vSmartPtr<vConstantBufferRuntime> runtime;
  };

  struct MaterialHash {
    uint32_t operator()(const vMaterial* material) const;  // needs the complete class
  };

  vEffect();
  ~vEffect() override;

  void _BuildFromDesc(const Desc& desc);
  void _ComputeInternalDescFields();
  void _CreateConstantBuffers();
  void _CreateStates();
  void _CreateResourceEntries();
  void _CreateSamplers();
  void _CreateTechniques();
  void _CreatePass(const Pass& pass, RuntimePass& runtimePass) const;
  void _ReleaseObjects();

  const RuntimeShader* _GetPermutation(RuntimePass* pass, handletd<vShaderOptions> options,
                                       handletd<vPassParameters> passParameters,
                                       const vArray<vHitGroupShaders>* hitGroups) const;

  Desc m_desc;
  ParametersTable m_parametersTable;
  std::vector<LoadedConstantBuffer> m_loadedConstantBuffers;
  std::vector<std::vector<RuntimePass>> m_runtimeTechniques;
  vArray<handletd<vDepthStencilState>> m_depthStencilStateHandles;
  vArray<handletd<vBlendState>> m_blendStateHandles;
  vArray<handletd<vRasterizerState>> m_rasterizerStateHandles;
  vArray<handletd<vSampler>> m_samplerHandles;
  handletd<vDescriptorSet> m_samplerDescriptorSet;
  bool m_isRefused = false;
  uint64_t m_serial = 0;

  struct OptionWords;
  mutable std::mutex m_optionWordsMutex;
  mutable std::shared_ptr<const OptionWords> m_optionWords;  // made on first demand, dropped by a rebuild

  std::mutex m_mutex;  // guards m_usingMaterials
  ZUN::vHash<vMaterial*, bool, MaterialHash> m_usingMaterials;
};
