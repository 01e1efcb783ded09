/*
 * Binds and reads back a material's textures, images, samplers and buffers by parameter name. A
 * name is hashed, the effect's parameter table turns the hash into a type and an index, and the
 * value lies at that index in the matching array of m_parameters. A write that changes something
 * advances the resources counter of the revision, which vMaterialTable compares to decide what to
 * refresh. Setting a texture may first switch shader options and reload. Pass inputs, the texture
 * array and the acceleration structure are kept outside those indexed arrays.
 */
#include <bit>
#include <string>
#include <utility>

#include "core/vResourceManager.h"
#include "kernel/vLog.h"
#include "scene/material/MaterialNames.h"
#include "scene/vMaterial.h"
#include "shaders/vShaderOptions.h"

// Null without an effect, for an unknown hash, or when the name is declared with another type, so
// a sampler's name cannot be used to bind a texture.
const vEffect::ResourceEntry* vMaterial::_FindResource(uint32_t hash, Type kind) const {
  const vEffect::ResourceEntry* entry = m_effect ? m_effect->GetParametersTable()->resources.Find(hash) : nullptr;
  return entry && entry->type == kind ? entry : nullptr;
}

template <class Slot>
vStatus vMaterial::_SetResource(uint32_t hash, Type kind, vArray<Slot>& slots, const Slot& value) {
  const vEffect::ResourceEntry* entry = _FindResource(hash, kind);
  // The index comes from the effect while the array belongs to the material, so it is checked
  // before use.
  if (!entry || entry->index >= slots.Count()) return kStatusFail;
  // Binding the same value again succeeds without advancing the revision, which spares the table a
  // refresh.
  if (slots[entry->index] == value) return kStatusOk;
  slots[entry->index] = value;
  _Advance({.resources = 1});
  return kStatusOk;
}

// On failure `value` keeps whatever the caller put there.
template <class Slot>
vStatus vMaterial::_GetResource(uint32_t hash, Type kind, const vArray<Slot>& slots, Slot& value) const {
  const vEffect::ResourceEntry* entry = _FindResource(hash, kind);
  if (!entry || entry->index >= slots.Count()) return kStatusFail;
  value = slots[entry->index];
  return kStatusOk;
}

/// Carries one resource over from `saved`, where `entry` says it lay.
void vMaterial::_ApplyResource(uint32_t hash, const Parameters& saved, const vEffect::ResourceEntry& entry) {
  // The old index only reads from `saved`; _SetResource looks the hash up again in the current
  // effect. A texture saved at index 2 that the effect now lists at index 0 lands in slot 0, and
  // one the effect no longer declares with that type is dropped.
  const auto carry = [&](auto Parameters::*slots) {
    if (entry.index < (saved.*slots).Count())
      _SetResource(hash, entry.type, m_parameters.*slots, (saved.*slots)[entry.index]);
  };
  switch (entry.type) {
    case Type::Texture: return carry(&Parameters::textures);
    case Type::Sampler: return carry(&Parameters::samplers);
    case Type::Image: return carry(&Parameters::images);
    case Type::Buffer: return carry(&Parameters::buffers);
    case Type::UnorderedBuffer: return carry(&Parameters::unorderedBuffers);
    default: return;
  }
}

vStatus vMaterial::SetParameterTexture(const char* name, vTextureResource* texture) {
  if (!m_effect) return kStatusFail;

  // A std::string must not be built from a null pointer, so a null name becomes an empty one.
  const std::string parameter = name ? name : "";
  const bool isBC6H = texture && texture->IsBC6H();
  if (isBC6H || m_formatFlags.bc6h)
    _CompressedTextureOptions(("V_BC6H_" + parameter).c_str(), isBC6H, m_formatFlags.bc6h);
  if (parameter == "normalMap")
    _CompressedTextureOptions("CompressedNormalMap", texture && texture->IsBC5(), m_formatFlags.normalMap);
  if (parameter == "albedo_map")
    _CompressedTextureOptions("CompressedBC7AlbedoMap", texture && texture->IsBC7(), m_formatFlags.albedoMap);

  // The slot is looked up after the option changes, so the index comes from the parameter table in
  // force after any reload.
  return _SetResource(HashOf(name), Type::Texture, m_parameters.textures, ZUN::vSmartPtr<vTextureResource>(texture));
}

/// `flag` keeps an option that only the host has set from being switched off.
void vMaterial::_CompressedTextureOptions(const char* option, bool isCompressed, bool& flag) {
  if (isCompressed) {
    flag = true;
    m_baseOptions = vShaderOptions::EnableOption(m_baseOptions, option, 1);
    EnableOption(option, 1);
    Reload();
  } else if (flag) {
    m_baseOptions = vShaderOptions::DisableOption(m_baseOptions, option);
    // The flag stays set once a compressed texture has been seen, so this test is what avoids a
    // reload for each later uncompressed one.
    if (!IsOptionEnabled(option)) return;
    DisableOption(option);
    Reload();
  }
}

vStatus vMaterial::SetParameterTextureFromResourceName(const char* name, const char* resourceName) {
  vResourceManager* resources = vResourceManager::GetInstance();
  if (!m_effect || !resources) return kStatusFail;

  const vEffect::TextureDesc* declaration = m_effect->FindTexture(name ? name : "");
  const char* type = declaration && declaration->repeatOrMipSampled ? "TexturePOT" : "Texture";
  // The cast gives null both for a failed load and for a resource of another class, and either one
  // returns failure with the old binding kept.
  auto* texture = dynamic_cast<vTextureResource*>(resources->Get(type, resourceName, true));
  return texture ? SetParameterTexture(name, texture) : kStatusFail;
}

vStatus vMaterial::SetParameterTextureArray(const char* name, const TextureList& textures,
                                            const vArray<handletd<vSampler>>& samplers) {
  // The entry only proves that the effect declares such a texture; its index is not used for
  // storage.
  const vEffect::ResourceEntry* entry = _FindResource(HashOf(name), Type::Texture);
  if (!entry || entry->index >= m_parameters.textures.Count()) return kStatusFail;
  // The material holds one array with its samplers, not one per name, so a second call replaces
  // the first even under another name.
  m_textureArray = textures;
  m_textureArraySamplers = samplers;
  _Advance({.resources = 1});
  return kStatusOk;
}

vStatus vMaterial::GetParameterTexture(const char* name, vTextureResource*& texture) const {
  ZUN::vSmartPtr<vTextureResource> bound;
  const vStatus status = _GetResource(HashOf(name), Type::Texture, m_parameters.textures, bound);
  // The caller gets a bare pointer and must take its own reference to keep the texture beyond the
  // material's binding.
  if (Succeeded(status)) texture = bound.Get();
  return status;
}

vStatus vMaterial::SetParameterImage(const char* name, handletd<vImage> image) {
  return _SetResource(HashOf(name), Type::Image, m_parameters.images, image);
}

vStatus vMaterial::GetParameterImage(const char* name, handletd<vImage>& image) const {
  return _GetResource(HashOf(name), Type::Image, m_parameters.images, image);
}

vStatus vMaterial::SetParameterSampler(const char* name, handletd<vSampler> sampler) {
  return _SetResource(HashOf(name), Type::Sampler, m_parameters.samplers, sampler);
}

vStatus vMaterial::GetParameterSampler(const char* name, handletd<vSampler>& sampler) const {
  return _GetResource(HashOf(name), Type::Sampler, m_parameters.samplers, sampler);
}

vStatus vMaterial::SetParameterBuffer(const char* name, handletd<vBuffer> buffer) {
  return _SetResource(HashOf(name), Type::Buffer, m_parameters.buffers, buffer);
}

vStatus vMaterial::GetParameterBuffer(const char* name, handletd<vBuffer>& buffer) const {
  return _GetResource(HashOf(name), Type::Buffer, m_parameters.buffers, buffer);
}

vStatus vMaterial::SetParameterUnorderedBuffer(const char* name, handletd<vBuffer> buffer) {
  return _SetResource(HashOf(name), Type::UnorderedBuffer, m_parameters.unorderedBuffers, buffer);
}

vStatus vMaterial::GetParameterUnorderedBuffer(const char* name, handletd<vBuffer>& buffer) const {
  return _GetResource(HashOf(name), Type::UnorderedBuffer, m_parameters.unorderedBuffers, buffer);
}

// The name is ignored because a material holds a single structure; the exchange stores the new one
// and compares the old, so only a real change advances the revision.
vStatus vMaterial::SetParameterAccelerationStructure(const char*, handletd<vTLAS> structure) {
  if (!m_effect) return kStatusFail;
  if (std::exchange(m_accelerationStructure, structure) != structure) _Advance({.resources = 1});
  return kStatusOk;
}

// Succeeds even when no structure was set, so callers have to look at the handle itself.
vStatus vMaterial::GetParameterAccelerationStructure(const char*, handletd<vTLAS>& structure) const {
  structure = m_accelerationStructure;
  return kStatusOk;
}

// Inputs are numbered in the order they are added, and a repeated name gets a second entry. The
// shader counter moves too, so vMaterialTable rebuilds the material's entry instead of refreshing
// it.
void vMaterial::AddInputParameter(Type type, const char* name) {
  m_inputs.Append({type, name});

  // Unlike every other step, this one is added to the record as a whole: a counter that wraps carries into the next.
  constexpr vMaterialRevision kStep{.shader = 1, .resources = 0x10001};
  SetRevision(
      std::bit_cast<vMaterialRevision>(std::bit_cast<uint64_t>(GetRevision()) + std::bit_cast<uint64_t>(kStep)));
}

unsigned int vMaterial::GetInputParametersCount() const { return m_inputs.Count(); }

// The index is not checked here and must be below GetInputParametersCount().
void vMaterial::GetInputParameter(unsigned int index, Type& type, ZUN::vString& name) const {
  type = m_inputs[index].type;
  name = m_inputs[index].name;
}

vStatus vMaterial::SetInput(unsigned int index, unsigned int resourceId) {
  // The index is unsigned, so a negative value passed by a caller turns into a huge one and is
  // refused here as well.
  if (index >= m_inputs.Count()) {
    ZUN::LogDefault(ZUN::kLogWarning, "%s : Index out of bounds.", "vMaterial::SetInput");
    return kStatusFail;
  }
  SetPassSystemInput(m_inputs[index].name.GetString(), m_inputs[index].type, resourceId);
  return kStatusOk;
}

void vMaterial::SetPassSystemInput(const char* name, Type type, unsigned int resourceId) {
  // A name that the effect does not declare as a texture is still recorded, with the secondary
  // type Value.
  const vEffect::TextureDesc* texture = m_effect && name ? m_effect->FindTexture(name) : nullptr;
  // Entries are keyed by name hash, so setting a name again replaces its type and resource id.
  m_inputTable[HashOf(name)] = {type, texture ? texture->secondaryType : SecondaryType::Value, resourceId};
  _Advance({.resources = 1});
}
