/*
 * Holds what an effect is drawn with: technique, options, parameters and textures, together with a
 * revision that counts changes to shader, constants and resources. Selecting a technique or
 * storing options moves the shader count only when something differs. After the effect is rebuilt,
 * the old values are set aside, defaults are loaded, the technique is selected again by its hash,
 * and the saved values are applied by the keys of the previous layout. The material registers with
 * its effect and leaves it on destruction.
 */
#include "scene/vMaterial.h"

#include <atomic>
#include <utility>

#include "frame/vDisplayList.h"
#include "scene/material/MaterialNames.h"
#include "shaders/vShaderOptions.h"

namespace {

std::atomic<uint64_t> s_lastSerial = 0;

}  // namespace

vMaterial* vMaterial::CreateInstance(vEffect* effect) {
  auto* material = new vMaterial;
  material->_SetEffect(effect);
  return material;
}

// The atomic increment comes before the value is used, so serials start at 1 and two threads do
// not get the same one.
vMaterial::vMaterial() : m_serial(++s_lastSerial) {}

vMaterial::~vMaterial() {
  if (m_effect) m_effect->RemoveUsingMaterial(this);
  vDisplayList::RecordMaterialDeletion(this);
}

void vMaterial::_Advance(vMaterialRevision by) {
  vMaterialRevision revision = GetRevision();
  revision.shader += by.shader;
  revision.constants += by.constants;
  revision.resources += by.resources;
  SetRevision(revision);
}

void vMaterial::_SetEffect(vEffect* effect) {
  // Setting the same effect again keeps the registration, but the parameters below are still
  // reset.
  if (effect != GetEffect()) {
    if (m_effect) m_effect->RemoveUsingMaterial(this);
    if (effect) effect->AddUsingMaterial(this);
    m_effect = effect;
  }
  m_parameters = {};
  m_textureArray.Clear();
  m_textureArraySamplers.Clear();
  if (!effect) return;

  _Advance({.constants = _LoadDefaults()});
  const vArray<vEffect::Technique>& techniques = GetEffectDesc().techniques;
  if (!techniques.IsEmpty()) SetTechnique(techniques[0].name.GetString());
}

void vMaterial::SetTechnique(const char* name) { SetTechnique(HashOf(name)); }

void vMaterial::SetTechnique(unsigned int nameHash) {
  const uint32_t index = m_effect ? m_effect->GetTechniqueIndex(nameHash) : vEffect::kInvalidIndex;
  if (index == vEffect::kInvalidIndex) {
    // An unknown name under an effect clears the pass and hash but keeps the index, so
    // GetTechnique still names the earlier technique.
    if (!m_effect) m_techniqueIndex = kNoTechnique;
    m_runtimePass = nullptr;
    m_techniqueHash = 0;
    return;
  }

  vEffect::RuntimePass* pass = m_effect->GetRuntimePass(index, 0);
  // The pass is compared too: after a rebuild the index and hash can be the same while the pass
  // was cleared, and that has to move the revision.
  if (static_cast<int>(index) == m_techniqueIndex && pass == m_runtimePass && nameHash == m_techniqueHash) return;
  m_techniqueIndex = static_cast<int>(index);
  m_techniqueHash = nameHash;
  m_runtimePass = pass;
  _Advance({.shader = 1});
}

const char* vMaterial::GetTechnique() const {
  const auto index = static_cast<uint32_t>(m_techniqueIndex);
  // A negative index turns into a large unsigned number, so the range check covers it.
  if (!m_effect || index >= GetEffectDesc().techniques.Count()) return nullptr;
  return GetEffectDesc().techniques[index].name.GetString();
}

void vMaterial::_StoreOptions(handletd<vShaderOptions> options) {
  if (std::exchange(m_options, options) != options) _Advance({.shader = 1});
}

void vMaterial::SetOptions(handletd<vShaderOptions> options) {
  // The base options are mixed in here; EnableOption and DisableOption then work on the combined
  // set.
  _StoreOptions(vShaderOptions::CombineOptions(options, m_baseOptions));
}

void vMaterial::EnableOption(const char* name, unsigned short value) {
  _StoreOptions(vShaderOptions::EnableOption(m_options, name, value));
}

void vMaterial::DisableOption(const char* name) { _StoreOptions(vShaderOptions::DisableOption(m_options, name)); }

bool vMaterial::IsOptionEnabled(const char* name) const { return vShaderOptions::IsEnabled(m_options, name); }

void vMaterial::Reload() {
  if (m_effect) _Reload(*m_effect->GetParametersTable());
}

void vMaterial::_OnEffectRebuilt(const vEffect::ParametersTable& previousLayout) {
  // The old pass and its shaders are gone, even if a new pass has its address or there is no technique to select.
  m_runtimePass = nullptr;
  const uint16_t shaderRevision = GetRevision().shader;
  _Reload(previousLayout);
  // From revision 7, a technique that is selected again has already made it 8; if none was, it is
  // still 7 and is raised here.
  if (GetRevision().shader == shaderRevision) _Advance({.shader = 1});
}

// Needs an effect. The saved values go in last, or the defaults would overwrite them, and layout
// must be the one they were stored under.
void vMaterial::_Reload(const vEffect::ParametersTable& layout) {
  const Parameters saved = std::exchange(m_parameters, {});
  _LoadDefaults();
  if (m_effect->GetTechniqueCount() > 0) SetTechnique(m_techniqueHash);
  _ApplyParameters(saved, layout);
}

void vMaterial::_ApplyParameters(const Parameters& saved, const vEffect::ParametersTable& layout) {
  for (const auto& parameter : layout.parameters) _ApplyValue(parameter.key, saved, parameter.value);
  for (const auto& resource : layout.resources) _ApplyResource(resource.key, saved, resource.value);
}

void vMaterial::Reset() {
  m_parameters = {};
  m_textureArray.Clear();
  if (m_effect) _LoadDefaults();
  _Advance({.resources = 1});
}

void vMaterial::CloneFrom(vMaterial* other) {
  if (!other || other == this) return;

  m_runtimePass = nullptr;  // so that selecting a technique moves the shader revision
  // This resets the parameters and picks the first technique, so the copies below have to follow
  // it.
  _SetEffect(other->GetEffect());
  m_options = other->m_options;
  m_techniqueIndex = other->m_techniqueIndex;
  m_techniqueHash = other->m_techniqueHash;
  m_runtimePass = other->m_runtimePass;
  m_parameters = other->m_parameters;
  m_textureArray = other->m_textureArray;
  m_textureArraySamplers = other->m_textureArraySamplers;
  m_accelerationStructure = other->m_accelerationStructure;
  m_inputs = other->m_inputs;
  m_formatFlags = other->m_formatFlags;
}

// An estimate from fixed sizes per slot: two converted values, one authored, three textures, two
// samplers and one input give 456 + 72 + 24 + 8 + 32 = 592.
uint64_t vMaterial::GetSizeInBytes() const {
  constexpr uint64_t kMaterialBytes = 456;
  constexpr uint64_t kBlobBytes = 24;
  constexpr uint64_t kTextureBytes = 8;
  constexpr uint64_t kHandleBytes = 4;
  constexpr uint64_t kInputBytes = 32;

  const Parameters& slots = m_parameters;
  return kMaterialBytes + kBlobBytes * (slots.converted.Count() + slots.authored.Count()) +
         kTextureBytes * (slots.textures.Count() + m_textureArray.Count()) +
         kHandleBytes *
             (slots.samplers.Count() + slots.images.Count() + slots.buffers.Count() + slots.unorderedBuffers.Count()) +
         kInputBytes * m_inputs.Count();
}
