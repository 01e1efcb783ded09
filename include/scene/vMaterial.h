#pragma once

#include <cstdint>
#include <span>

#include "core/vRenderResource.h"
#include "core/vRevisionTracker.h"
#include "core/vTextureResource.h"
#include "effects/vEffect.h"
#include "graphics/vBuffer.h"
#include "graphics/vImage.h"
#include "kernel/vArray.h"
#include "kernel/vBlob.h"
#include "kernel/vExport.h"
#include "kernel/vFlags.h"
#include "kernel/vHandle.h"
#include "kernel/vHash.h"
#include "kernel/vRefPtr.h"
#include "kernel/vSmartPtr.h"
#include "kernel/vStatus.h"
#include "kernel/vString.h"
#include "kernel/vTMatrix44.h"
#include "kernel/vTVec.h"
#include "scene/vColorMode.h"
#include "scene/vMaterialRevision.h"

class vPassRuntimeResource;
struct vRuntimeMaterial;
struct vTLAS;

/// One instance of an effect: a technique, a set of shader options, and a value for each of the effect's parameters.
///
/// It lives as long as a `ZUN::vSmartPtr` refers to it, and keeps its effect and its textures alive; the samplers,
/// images and buffers given to it stay the host's. No lock is taken: change it on the frame thread, between frames.
///
/// Parameters are named as in the effect and its constant-buffer files. An operation on a name that the effect does not
/// declare, or on a material without effect, fails without a message.
class VRENDER_API vMaterial : public vRevisionTracker<vRenderResource, vMaterialRevision> {
 public:
  /// Bit positions, for the host's own use: the engine only stores them.
  enum class Tag : unsigned int { Default };
  using Tags = ZUN::_vFlags<Tag>;
  using TextureList = vArray<ZUN::vSmartPtr<vTextureResource>>;
  /// The runtime resources of a pass, by the hash of their names.
  using PassResources = ZUN::vHash<uint32_t, ZUN::vRefPtr<vPassRuntimeResource>>;

  static constexpr int kNoTechnique = -1;

  /// Starts with the effect's defaults and its first technique. A null effect gives an empty material for `CloneFrom`.
  static vMaterial* CreateInstance(vEffect* effect);

  /// @name Effect, technique and options
  /// @{
  vEffect* GetEffect() const { return m_effect.Get(); }
  /// The material must have an effect.
  const vEffect::Desc& GetEffectDesc() const { return m_effect->GetDesc(); }

  /// A material draws with the first pass of its technique. An unknown name leaves it without a pass, but keeps the
  /// index and moves no revision.
  void SetTechnique(const char* name);
  void SetTechnique(unsigned int nameHash);
  /// Null when there is none.
  const char* GetTechnique() const;
  int GetTechniqueIndex() const { return m_techniqueIndex; }
  vEffect::RuntimePass* GetRuntimePass() const { return m_runtimePass; }

  /// The options that texture formats have switched on are added to the given ones.
  void SetOptions(handletd<vShaderOptions> options);
  handletd<vShaderOptions> GetOptions() const { return m_options; }
  /// To give an option another value, disable it first.
  void EnableOption(const char* name, unsigned short value = 1);
  void DisableOption(const char* name);
  bool IsOptionEnabled(const char* name) const;
  /// @}

  /// @name Values
  /// Colours are given in sRGB, and decoded for the passes that work in linear space; alpha, the second component of a
  /// Float2 and the elements of arrays never are. Getters return what was set.
  /// With a type other than the declared one, the leading bytes that both have are copied and the operation fails.
  /// @{
  vStatus SetParameterInt(const char* name, int value);
  vStatus SetParameterBool(const char* name, bool value);
  vStatus SetParameterFloat(const char* name, float value);
  vStatus SetParameterFloat2(const char* name, const ZUN::vTVec2<float>& value);
  vStatus SetParameterFloat3(const char* name, const ZUN::vTVec3<float>& value);
  vStatus SetParameterFloat4(const char* name, const ZUN::vTVec4<float>& value);
  vStatus SetParameterMatrix(const char* name, const ZUN::vTMatrix44<float>& value);
  vStatus SetParameterMatrixd(const char* name, const ZUN::vTMatrix44<double>& value);

  /// Nothing is written when the last element would not fit in the constant buffer.
  vStatus SetParameterIntv(const char* name, const int* values, unsigned int count);
  vStatus SetParameterFloatv(const char* name, const float* values, unsigned int count);
  vStatus SetParameterFloat2v(const char* name, const ZUN::vTVec2<float>* values, unsigned int count);
  vStatus SetParameterFloat3v(const char* name, const ZUN::vTVec3<float>* values, unsigned int count);
  vStatus SetParameterFloat4v(const char* name, const ZUN::vTVec4<float>* values, unsigned int count);
  vStatus SetParameterMatrixv(const char* name, const ZUN::vTMatrix44<float>* values, unsigned int count);
  vStatus SetParameterMatrixdv(const char* name, const ZUN::vTMatrix44<double>* values, unsigned int count);

  vStatus GetParameterInt(const char* name, int& value) const;
  vStatus GetParameterBool(const char* name, bool& value) const;
  vStatus GetParameterFloat(const char* name, float& value) const;
  vStatus GetParameterFloat2(const char* name, ZUN::vTVec2<float>& value) const;
  vStatus GetParameterFloat3(const char* name, ZUN::vTVec3<float>& value) const;
  vStatus GetParameterFloat4(const char* name, ZUN::vTVec4<float>& value) const;
  vStatus GetParameterMatrix(const char* name, ZUN::vTMatrix44<float>& value) const;
  vStatus GetParameterMatrixd(const char* name, ZUN::vTMatrix44<double>& value) const;
  /// @}

  /// @name Resources
  /// A name must be declared as a resource of the operation's own kind.
  /// @{

  /// Some formats switch an option while they are bound: BC6H "V_BC6H_<name>", a BC5 "normalMap"
  /// "CompressedNormalMap", and a BC7 "albedo_map" "CompressedBC7AlbedoMap". They do so even for an undeclared name.
  vStatus SetParameterTexture(const char* name, vTextureResource* texture);
  /// Loads a "Texture" resource, or a "TexturePOT" where the device needs one for the effect's sampler state.
  vStatus SetParameterTextureFromResourceName(const char* name, const char* resourceName);
  /// A material has one texture array, which all of the effect's variable-size textures see. Null elements are left out
  /// when it is bound, which shifts the later ones; elements past the last sampler take the default sampler.
  vStatus SetParameterTextureArray(const char* name, const TextureList& textures,
                                   const vArray<handletd<vSampler>>& samplers);
  vStatus SetParameterImage(const char* name, handletd<vImage> image);
  /// Replaces the effect's sampler state of that name; 0 restores it.
  vStatus SetParameterSampler(const char* name, handletd<vSampler> sampler);
  vStatus SetParameterBuffer(const char* name, handletd<vBuffer> buffer);
  vStatus SetParameterUnorderedBuffer(const char* name, handletd<vBuffer> buffer);
  /// A material has one acceleration structure, whatever the name.
  vStatus SetParameterAccelerationStructure(const char* name, handletd<vTLAS> structure);

  vStatus GetParameterTexture(const char* name, vTextureResource*& texture) const;
  vStatus GetParameterImage(const char* name, handletd<vImage>& image) const;
  vStatus GetParameterSampler(const char* name, handletd<vSampler>& sampler) const;
  vStatus GetParameterBuffer(const char* name, handletd<vBuffer>& buffer) const;
  vStatus GetParameterUnorderedBuffer(const char* name, handletd<vBuffer>& buffer) const;
  vStatus GetParameterAccelerationStructure(const char* name, handletd<vTLAS>& structure) const;
  /// @}

  /// @name Inputs
  /// An input binds a runtime resource of the pass to a parameter for which the material holds nothing itself.
  /// @{
  void AddInputParameter(vEffectParameter::Type type, const char* name);
  unsigned int GetInputParametersCount() const;
  /// The index must be below the count.
  void GetInputParameter(unsigned int index, vEffectParameter::Type& type, ZUN::vString& name) const;
  /// `resourceId` is the hash of the pass resource's name.
  vStatus SetInput(unsigned int index, unsigned int resourceId);
  void SetPassSystemInput(const char* name, vEffectParameter::Type type, unsigned int resourceId);
  /// @}

  /// Builds the material again from its effect, keeping its technique, values and resources.
  void Reload();
  /// Restores the effect's default values and unbinds all textures, images, samplers and buffers.
  void Reset();
  /// Becomes a copy of `other`, but for the tags, the bindings of the inputs, and the memory of which options came from
  /// texture formats. Null and the material itself change nothing.
  void CloneFrom(vMaterial* other);

  Tags GetMaterialTags() const { return m_tags; }
  void SetMaterialTags(Tags tags) { m_tags = tags; }
  /// A nominal figure for memory statistics, from the number of slots.
  uint64_t GetSizeInBytes() const;
  /// Unlike its address, this is never given to another material. Never 0.
  uint64_t GetSerial() const { return m_serial; }

  /// @name Binding, for passes
  /// @{

  /// Fills `record` for a pass. Its shader is null when there is no effect, no technique or no program.
  void Prepare(handletd<vShaderOptions> passOptions, const PassResources& resources,
               handletd<vPassParameters> passParameters, vRuntimeMaterial& record, vColorMode::Type colorMode) const;
  /// `Prepare` for the material that generates the rays of a ray-tracing pass.
  void PrepareRT(handletd<vShaderOptions> passOptions, const PassResources& resources,
                 handletd<vPassParameters> passParameters, const vArray<vHitGroupShaders>& hitGroups,
                 vRuntimeMaterial& record, vColorMode::Type colorMode) const;
  /// This material's hit shaders for the rays of `rayGenMaterial`, and the resources that they declare.
  void PrepareRT(vMaterial* rayGenMaterial, handletd<vShaderOptions> passOptions, vHitGroupShaders& hitGroup,
                 handletd<vPassParameters> passParameters, vResourcesGenerationDescription& declarations) const;
  /// Binds the resources of a prepared record again. Without `rebuild`, a descriptor set whose content is unchanged
  /// is kept.
  void UpdateInputParams(const PassResources& resources, vRuntimeMaterial& record, vColorMode::Type colorMode,
                         bool rebuild) const;
  /// @}

 private:
  friend class vEffect;
  class Binder;

  using Type = vEffectParameter::Type;
  using SecondaryType = vEffectParameter::SecondaryType;

  /// Everything that is laid out by the effect's parameters table.
  struct Parameters {
    vArray<vBlob> converted;  // colours decoded
    vArray<vBlob> authored;   // as the host wrote them; empty without gamma correction
    TextureList textures;
    vArray<handletd<vSampler>> samplers;
    vArray<handletd<vImage>> images;
    vArray<handletd<vBuffer>> buffers;
    vArray<handletd<vBuffer>> unorderedBuffers;
  };

  struct Input {
    Type type = Type::Texture;
    ZUN::vString name;
  };

  struct InputBinding {
    Type type = Type::Texture;
    SecondaryType secondaryType = SecondaryType::Value;
    uint32_t resourceId = 0;
  };

  /// Whether a texture format has ever switched on an option of each kind.
  struct FormatFlags {
    bool bc6h = false;
    bool normalMap = false;
    bool albedoMap = false;
  };

  vMaterial();
  ~vMaterial() override;

  static bool _IsGammaCorrectionAvailable();
  void _Advance(vMaterialRevision by);
  void _SetEffect(vEffect* effect);
  uint16_t _LoadDefaults();
  void _StoreOptions(handletd<vShaderOptions> options);

  void _OnEffectRebuilt(const vEffect::ParametersTable& previousLayout);
  void _Reload(const vEffect::ParametersTable& layout);
  void _ApplyParameters(const Parameters& saved, const vEffect::ParametersTable& layout);
  void _ApplyValue(uint32_t hash, const Parameters& saved, const vEffect::ParameterEntry& entry);
  void _ApplyResource(uint32_t hash, const Parameters& saved, const vEffect::ResourceEntry& entry);

  const vEffect::ParameterEntry* _FindParameter(uint32_t hash, uint64_t bytes) const;
  vStatus _SetParameter(uint32_t hash, const void* value, Type type);
  vStatus _SetParameterArray(const char* name, const void* values, uint32_t count, Type type);
  vStatus _GetParameter(uint32_t hash, void* value, Type type) const;

  const vEffect::ResourceEntry* _FindResource(uint32_t hash, Type kind) const;
  template <class Slot>
  vStatus _SetResource(uint32_t hash, Type kind, vArray<Slot>& slots, const Slot& value);
  template <class Slot>
  vStatus _GetResource(uint32_t hash, Type kind, const vArray<Slot>& slots, Slot& value) const;

  void _CompressedTextureOptions(const char* option, bool isCompressed, bool& flag);
  static vTextureResource* _HandleEffectColorSpace(SecondaryType secondaryType, vTextureResource* texture);

  const uint64_t m_serial;
  ZUN::vSmartPtr<vEffect> m_effect;
  handletd<vShaderOptions> m_options;
  handletd<vShaderOptions> m_baseOptions;  // those that texture formats switched on
  int m_techniqueIndex = kNoTechnique;
  uint32_t m_techniqueHash = 0;
  vEffect::RuntimePass* m_runtimePass = nullptr;

  Parameters m_parameters;
  TextureList m_textureArray;
  vArray<handletd<vSampler>> m_textureArraySamplers;
  handletd<vTLAS> m_accelerationStructure;
  vArray<Input> m_inputs;
  ZUN::vHash<uint32_t, InputBinding> m_inputTable;  // by name hash

  Tags m_tags{Tag::Default};
  FormatFlags m_formatFlags;
};
