/*
 * Fills a runtime record with what a pass needs from a material: a shader permutation, descriptor
 * sets for resources and samplers, a state command and a pointer to the constants. Preparing picks
 * the permutation first, since its binding lists decide which slots are read, and then binds with
 * a forced rebuild. Binding collects entries in scratch arrays and replaces a descriptor set
 * unless the record already holds one under the same key. The state command is recorded after both
 * sets because it names them. The record keeps sets, keys and command between calls, so that later
 * updates can compare against them.
 */
#include <algorithm>
#include <span>
#include <utility>

#include "graphics/vBatchMemory.h"
#include "graphics/vCmdGroupManager.h"
#include "graphics/vGraphicsCore.h"
#include "graphics/vStateRecorder.h"
#include "kernel/Fnv1a.h"
#include "kernel/MurmurHash3.h"
#include "passes/vPassRuntimeResource.h"
#include "scene/vMaterial.h"
#include "scene/vRuntimeMaterial.h"
#include "shaders/vShaderOptions.h"

namespace {

using ZUN::Fnv1a;
using Kind = vDescriptorSet::Kind;
using BindPoint = vDescriptorSet::EBindPoint;
using ArrayElement = vDescriptorSet::TextureArrayElement;

/// A zero-filled array that lasts for one call.
template <class T>
class Scratch {
 public:
  explicit Scratch(size_t count) : m_memory(nullptr, count * sizeof(T), alignof(T)) {}
  std::span<T> Get() { return m_memory.As<T>(); }

 private:
  vBatchMemory m_memory;
};

/// The entries of one descriptor set.
class Entries {
 public:
  explicit Entries(size_t capacity) : m_values(capacity), m_codes(capacity) {}

  bool IsEmpty() const { return m_count == 0; }
  // The spans point into this object's scratch memory, so they must not be used after the entries
  // are gone.
  std::span<const uint64_t> GetValues() { return m_values.Get().first(m_count); }
  std::span<const uint32_t> GetCodes() { return m_codes.Get().first(m_count); }

  /// A value of 0 gives no entry. Positions that are passed over stay 0.
  void Place(size_t position, Kind kind, uint32_t binding, uint64_t value) {
    if (value == 0 || position >= std::min(m_values.Get().size(), m_codes.Get().size())) return;
    m_values.Get()[position] = value;
    m_codes.Get()[position] = vDescriptorSet::Code(kind, binding);
    // The count is the highest filled position plus one, not the number of filled entries: placing
    // at 3 and then at 1 gives 4, with positions 0 and 2 left at 0.
    m_count = std::max(m_count, position + 1);
  }
  // A value of 0 does not move the count, so the next entry takes the same position and appended
  // entries stay dense.
  void Append(Kind kind, uint32_t binding, uint64_t value) { Place(m_count, kind, binding, value); }

 private:
  Scratch<uint64_t> m_values;
  Scratch<uint32_t> m_codes;
  size_t m_count = 0;
};

constexpr uint32_t kKeySeed = 1337;

// Two different hashes fill the halves of the key: the values alone in the high 32 bits, and
// layout, values and codes chained in the low 32. A high half of 1 and a low half of 2 give
// 0x0000000100000002.
uint64_t ContentKey(const vDescriptorSet::Desc& desc, uint32_t seed) {
  const uint32_t high = ZUN::MurmurHash3_x86_32(desc.values.data(), desc.values.size_bytes(), seed);
  const uint32_t low = Fnv1a(Fnv1a(Fnv1a(seed, desc.layout.value), desc.values), desc.codes);
  return uint64_t{high} << 32 | low;
}

/// An empty slot for an index out of range: the error program's indices are those of another effect.
template <class Slot>
Slot SlotAt(const vArray<Slot>& slots, uint32_t index) {
  return index < slots.Count() ? slots[index] : Slot();
}

}  // namespace

/// Turns a material's resources into the descriptor sets of one record.
class vMaterial::Binder {
 public:
  // The record must already have a shader, since it is dereferenced here; UpdateInputParams checks
  // that first.
  Binder(const vMaterial& material, const PassResources& resources, vRuntimeMaterial& record, bool isSRGB, bool rebuild)
      : m_material(material),
        m_slots(material.m_parameters),
        m_resources(resources),
        m_record(record),
        m_shader(*record.shader),
        m_isSRGB(isSRGB),
        m_rebuild(rebuild) {}

  /// 0 when there is nothing to bind.
  handletd<vDescriptorSet> UpdateResourceSet() {
    // One to spare, so that even an empty list has an address.
    Scratch<ArrayElement> storage(m_material.m_textureArray.Count() + 1);
    // The elements stay in this function's scratch memory, and the entries refer to them by
    // address, so the storage has to live until UpdateSet has returned.
    const std::span<const ArrayElement> array = GatherTextureArray(storage.Get());

    Entries entries(m_shader.resourceBindings.Count());
    for (const vResourceBinding& binding : m_shader.GetTextures()) AddTexture(binding, array, entries);
    AddHandles(Kind::Image, m_shader.GetImages(), m_slots.images, &vPassRuntimeResource::GetImage, entries);
    AddHandles(Kind::Buffer, m_shader.GetBuffers(), m_slots.buffers, &vPassRuntimeResource::GetBuffer, entries);
    AddHandles(Kind::UnorderedBuffer, m_shader.GetUnorderedBuffers(), m_slots.unorderedBuffers,
               &vPassRuntimeResource::GetBuffer, entries);
    for (const vResourceBinding& binding : m_shader.GetAccelerationStructures())
      entries.Append(Kind::AccelerationStructure, binding.binding, m_material.m_accelerationStructure.value);
    // The record's set and key are left as they were; only the caller's command goes without a
    // resource set.
    if (entries.IsEmpty()) return {};

    UpdateSet(BindPoint::MaterialResources, entries, array, m_record.resourceKey, m_record.resourceDescriptorSet);
    return m_record.resourceDescriptorSet;
  }

  handletd<vDescriptorSet> UpdateSamplerSet() {
    Entries entries(m_slots.samplers.Count());
    // Unlike resources, samplers sit at the position of their binding number: bindings 0 and 2
    // give three entries with a 0 between them.
    for (const vResourceBinding& binding : m_shader.GetSamplers())
      entries.Place(binding.binding, Kind::Sampler, binding.binding, GetSampler(binding.index).value);
    // The effect's set is handed out without being stored in the record, so UpdateSet never
    // deletes it as if it were the record's own.
    if (entries.IsEmpty()) return m_material.m_effect->GetSamplerDescSet();

    UpdateSet(BindPoint::Samplers, entries, {}, m_record.samplerKey, m_record.samplerDescriptorSet);
    return m_record.samplerDescriptorSet;
  }

 private:
  handletd<vSampler> GetSampler(uint32_t index) const {
    // The material's sampler overrides the effect's at the same index; when neither has one, the
    // result is an empty handle.
    const handletd<vSampler> own = SlotAt(m_slots.samplers, index);
    return own ? own : SlotAt(m_material.m_effect->GetSamplers(), index);
  }

  vPassRuntimeResource* FindPassResource(const InputBinding* input) const {
    const auto* resource = input ? m_resources.Find(input->resourceId) : nullptr;
    return resource ? resource->Get() : nullptr;
  }

  /// The material's own texture or else the pass's, in the colour space that the effect declares.
  vTextureResource* FindTexture(const vResourceBinding& binding) const {
    if (vTextureResource* own = SlotAt(m_slots.textures, binding.index).Get()) {
      const vEffect::ResourceEntry* entry = m_material._FindResource(binding.nameHash, Type::Texture);
      return m_isSRGB && entry ? _HandleEffectColorSpace(entry->secondaryType, own) : own;
    }

    const InputBinding* input = m_material.m_inputTable.Find(binding.nameHash);
    vPassRuntimeResource* resource = FindPassResource(input);
    vTextureResource* texture = resource ? resource->GetTexture() : nullptr;
    // What a pass has rendered is in the format that it asked for; only files have twins.
    const bool isFromFile = texture && !texture->GetResourcePath().IsEmpty();
    // The input cannot be null when isFromFile is true, because FindPassResource finds nothing for
    // a null input and the texture would then be null too.
    return m_isSRGB && isFromFile ? _HandleEffectColorSpace(input->secondaryType, texture) : texture;
  }

  std::span<const ArrayElement> GatherTextureArray(std::span<ArrayElement> storage) const {
    const TextureList& textures = m_material.m_textureArray;
    size_t count = 0;
    // Empty slots are skipped and the rest packed, while each sampler is still taken by the
    // original index: textures in slots 0 and 2 become elements 0 and 1, with the samplers of 0
    // and 2.
    for (uint32_t index = 0; index < textures.Count() && count < storage.size(); ++index) {
      if (textures[index])
        storage[count++] = {textures[index]->GetTexHandle(), SlotAt(m_material.m_textureArraySamplers, index)};
    }
    return storage.first(count);
  }

  void AddTexture(const vResourceBinding& binding, std::span<const ArrayElement> array, Entries& entries) const {
    const uint64_t arrayValue = vDescriptorSet::TextureArrayValue(array.data());
    // Once the material has a texture list, a variable-size binding uses nothing else: if all its
    // slots are empty, no entry is made and no single texture is looked up.
    if (binding.isVariableSize && !m_material.m_textureArray.IsEmpty()) {
      if (!array.empty()) entries.Append(Kind::TextureArray, binding.binding, arrayValue);
      return;
    }

    vTextureResource* texture = FindTexture(binding);
    if (!texture || !texture->GetTexHandle()) return;
    const handletd<vSampler> sampler = GetSampler(binding.samplerIndex);
    if (binding.isVariableSize) {
      entries.Append(Kind::TextureArray, binding.binding, arrayValue);  // a single texture is not an element
    } else if (sampler) {
      entries.Append(Kind::TextureWithSampler, binding.binding,
                     vDescriptorSet::TextureWithSamplerValue(texture->GetTexHandle(), sampler));
    } else {
      entries.Append(Kind::Texture, binding.binding, texture->GetTexHandle().value);
    }
  }

  template <class Handle, class Getter>
  void AddHandles(Kind kind, vRuntimeShader::Bindings bindings, const vArray<Handle>& slots, Getter getFromPass,
                  Entries& entries) const {
    // The material's own handle wins, and the pass's resource, found by the binding's name hash,
    // only fills an empty slot. If both are missing, the value is 0 and Append drops it.
    for (const vResourceBinding& binding : bindings) {
      Handle handle = SlotAt(slots, binding.index);
      if (!handle) {
        if (vPassRuntimeResource* resource = FindPassResource(m_material.m_inputTable.Find(binding.nameHash)))
          handle = (resource->*getFromPass)();
      }
      entries.Append(kind, binding.binding, handle.value);
    }
  }

  void UpdateSet(BindPoint bindPoint, Entries& entries, std::span<const ArrayElement> array, uint64_t& key,
                 handletd<vDescriptorSet>& set) const {
    const vDescriptorSet::Desc desc{m_shader.shaderPipeline, bindPoint,          m_shader.isRayTracing,
                                    entries.GetValues(),     entries.GetCodes(), static_cast<uint32_t>(array.size())};
    // The array's contents go into the seed because the entries hold only its address, which would
    // not show a changed texture or sampler. A rebuild skips the hashing and stores
    // kUnknownContent, so the next ordinary update makes the set again unless its hash equals that
    // constant.
    const uint64_t content = m_rebuild ? vRuntimeMaterial::kUnknownContent : ContentKey(desc, Fnv1a(kKeySeed, array));
    // The new key is stored before the comparison decides anything. A matching key is not enough
    // without a set, so a creation that left the handle empty is tried again.
    if (std::exchange(key, content) == content && set) return;

    // The handle is cleared as the old set is deleted, so the record does not keep a deleted set
    // while the new one is made.
    if (set) vGraphicsCore::DeleteDescriptorSet(nullptr, std::exchange(set, {}));
    vGraphicsCore::CreateDescriptorSet(nullptr, desc, &set);
  }

  const vMaterial& m_material;
  const Parameters& m_slots;
  const PassResources& m_resources;
  vRuntimeMaterial& m_record;
  const vRuntimeShader& m_shader;
  const bool m_isSRGB;
  const bool m_rebuild;
};

void vMaterial::Prepare(handletd<vShaderOptions> passOptions, const PassResources& resources,
                        handletd<vPassParameters> passParameters, vRuntimeMaterial& record,
                        vColorMode::Type colorMode) const {
  const handletd<vShaderOptions> options = vShaderOptions::CombineOptions(m_options, passOptions);
  record.material = this;
  // Without an effect the shader becomes null, and UpdateInputParams then returns before it
  // touches the rest of the record.
  record.shader = m_effect ? m_effect->GetPermutation(m_runtimePass, options, passParameters) : nullptr;
  UpdateInputParams(resources, record, colorMode, true);
}

void vMaterial::PrepareRT(handletd<vShaderOptions> passOptions, const PassResources& resources,
                          handletd<vPassParameters> passParameters, const vArray<vHitGroupShaders>& hitGroups,
                          vRuntimeMaterial& record, vColorMode::Type colorMode) const {
  const handletd<vShaderOptions> options = vShaderOptions::CombineOptions(m_options, passOptions);
  record.material = this;
  record.shader = m_effect ? m_effect->GetPermutation(m_runtimePass, options, passParameters, hitGroups) : nullptr;
  UpdateInputParams(resources, record, colorMode, true);
}

void vMaterial::PrepareRT(vMaterial* rayGenMaterial, handletd<vShaderOptions> passOptions, vHitGroupShaders& hitGroup,
                          handletd<vPassParameters> passParameters,
                          vResourcesGenerationDescription& declarations) const {
  // This overload only fills the hit group and binds nothing; without an effect the caller's hit
  // group stays unchanged.
  if (!m_effect) return;
  const handletd<vShaderOptions> options = vShaderOptions::CombineOptions(m_options, passOptions);
  hitGroup = m_effect->GetPermutation(rayGenMaterial, options, passParameters, declarations);
}

void vMaterial::UpdateInputParams(const PassResources& resources, vRuntimeMaterial& record, vColorMode::Type colorMode,
                                  bool rebuild) const {
  if (!m_effect || !record.shader) return;
  // The release comes before the binder runs, since the binder writes new sets and keys into the
  // same record.
  if (rebuild) record.Release();
  if (record.stateCommand) vCmdGroupManager::Delete(std::exchange(record.stateCommand, {}));

  const bool isSRGB = colorMode == vColorMode::SRGB;
  Binder binder(*this, resources, record, isSRGB, rebuild);
  vStateRecorder recorder;
  if (const handletd<vDescriptorSet> set = binder.UpdateResourceSet())
    recorder.SetDescriptorSet(BindPoint::MaterialResources, set);
  // The sampler set is recorded unconditionally, as UpdateSamplerSet falls back to the effect's
  // set, whereas the resource set is left out when it is empty.
  recorder.SetDescriptorSet(BindPoint::Samplers, binder.UpdateSamplerSet());
  vCmdGroupManager::CreateStateCommand(recorder, record.stateCommand, 0);

  // The authored values are used only when the mode is not sRGB and gamma correction is available.
  // The pointer leads into this material, so the record must not be used after the material is
  // destroyed.
  record.constants = isSRGB || !_IsGammaCorrectionAvailable() ? &m_parameters.converted : &m_parameters.authored;
}
