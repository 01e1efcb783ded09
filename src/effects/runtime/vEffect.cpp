/*
 * Builds an effect's runtime objects from a description and rebuilds them in place while materials
 * use it. _BuildFromDesc stores the description, stops if names repeat, and then creates the
 * buffers, name tables, states, samplers and techniques. Reload empties the effect, runs the same
 * build with frames held off, and passes the previous parameter layout to the using materials.
 * User buffers are numbered alike in the parameter table, in CopyConstantBuffers and in
 * BindingCollector, so a change to the counting in one must be made in all.
 */
#include "effects/vEffect.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <string>

#include "BackendQueries.h"
#include "core/vResourceManager.h"
#include "effects/FindByName.h"
#include "frame/vRenderManager.h"
#include "graphics/vRasterizerManager.h"
#include "kernel/MurmurHash3.h"
#include "kernel/vLog.h"
#include "scene/vMaterial.h"

namespace {

using Type = vEffectParameter::Type;

/// Buffers, samplers, textures and images share one name space. Logs the names that are used twice.
bool HasUniqueIdentifiers(const vEffect::Desc& desc) {
  // The sets hold views of the names in desc, which has to stay unchanged while they are in use.
  std::set<std::string_view> identifiers;
  std::set<std::string_view> duplicates;
  const auto collect = [&](const auto& list) {
    for (const auto& element : list) {
      // Each list reports only its first new duplicate.
      if (!identifiers.insert(element.name).second && duplicates.insert(element.name).second) return;
    }
  };
  collect(desc.constantBuffers);
  collect(desc.samplers);
  collect(desc.textures);
  collect(desc.images);
  collect(desc.buffers);
  collect(desc.unorderedBuffers);
  if (duplicates.empty()) return true;

  ZUN::LogDefault(ZUN::kLogWarning, "Couldn't create effect because of duplicated identifiers: ");
  // A string_view need not end in a null character, so it is copied into a string for %s.
  for (std::string_view name : duplicates) ZUN::LogDefault(ZUN::kLogWarning, "%s", std::string(name).c_str());
  ZUN::LogDefault(ZUN::kLogWarning, "Error while computing seed for effect %s", desc.name.GetString());
  return false;
}

bool RepeatsOrUsesMips(const vSampler::Desc& sampler) {
  const auto repeats = [](auto wrap) { return wrap == vSampler::Wrap::Repeat || wrap == vSampler::Wrap::Mirror; };
  return repeats(sampler.wrapU) || repeats(sampler.wrapV) || repeats(sampler.wrapW) ||
         sampler.mipFilter != vSampler::Filter::None;
}

// One pass that pairs the texture with such a sampler is enough. Sampler names are compared
// without regard to case, and a name the effect does not define is passed over.
bool IsRepeatOrMipSampled(const vEffect::Desc& desc, std::string_view texture) {
  for (const vEffect::Technique& technique : desc.techniques) {
    for (const vEffect::Pass& pass : technique.passes) {
      const auto assigned = pass.textureSamplers.find(texture);
      if (assigned == pass.textureSamplers.end()) continue;
      const auto state = std::ranges::find_if(desc.samplers, [&](const vEffect::SamplerDesc& sampler) {
        return ZUN::EqualsIgnoringCase(sampler.name, assigned->second);
      });
      if (state != desc.samplers.end() && RepeatsOrUsesMips(state->desc)) return true;
    }
  }
  return false;
}

template <class Element>
void EnterResources(vEffect::ResourceTable& table, Type type, const vArray<Element>& list) {
  for (uint32_t index = 0; index < list.Count(); ++index) {
    // The index counts within the element's own list, so an entry means something only together
    // with its type.
    vEffect::ResourceEntry entry{type, index};
    if constexpr (std::is_same_v<Element, vEffect::TextureDesc>) entry.secondaryType = list[index].secondaryType;
    table.Insert(ZUN::HashName(list[index].name), entry);
  }
}

/// Keeps frames from running.
class FrameExclusion {
 public:
  FrameExclusion() { vRenderManager::AcquireMutex(); }
  // A copy would release the mutex a second time.
  FrameExclusion(const FrameExclusion&) = delete;
  FrameExclusion& operator=(const FrameExclusion&) = delete;
  ~FrameExclusion() { vRenderManager::ReleaseMutex(); }
};

}  // namespace

// Does not return null when the build stops early: the caller then gets an effect without runtime
// objects.
vEffect* vEffect::CreateInstance(const Desc& desc) {
  auto* effect = new vEffect;
  effect->_BuildFromDesc(desc);
  return effect;
}

vEffect::vEffect() {
  static std::atomic<uint64_t> s_lastSerial = 0;
  // The atomic increment gives each effect its own number even when several threads create them.
  // The first is 1.
  m_serial = ++s_lastSerial;
}

vEffect::~vEffect() { _ReleaseObjects(); }

const vEffect::TextureDesc* vEffect::FindTexture(std::string_view name) const {
  return FindByName(m_desc.textures, name);
}

void vEffect::_BuildFromDesc(const Desc& desc) {
  // Without a rasterizer manager even the description is not stored, and the effect stays as it
  // was.
  if (!vRasterizerManager::GetInstance()) return;

  m_desc = desc;
  {
    const std::lock_guard lock(m_optionWordsMutex);
    // The words were gathered from the former description. ReadsOption gathers them anew when it
    // is next asked.
    m_optionWords.reset();
  }
  _ComputeInternalDescFields();
  // On duplicates the description stays in m_desc, but none of the objects below are created.
  if (!HasUniqueIdentifiers(m_desc)) return;

  _CreateConstantBuffers();
  _CreateResourceEntries();
  _CreateStates();
  _CreateSamplers();
  _CreateTechniques();  // last: its passes take the states and samplers
}

void vEffect::_ComputeInternalDescFields() {
  const bool anySizeWorks = IsFeatureSupported(vCapabilitiesManager::Feature::NonPowerOfTwoTextures);
  // Where textures of any size work the flag stays false, and the search through the passes is
  // skipped.
  for (TextureDesc& texture : m_desc.textures)
    texture.repeatOrMipSampled = !anySizeWorks && IsRepeatOrMipSampled(m_desc, texture.name);
}

void vEffect::_CreateConstantBuffers() {
  vResourceManager* resources = vResourceManager::GetInstance();
  if (!resources) return;

  // Counts only loaded buffers without semantics. For a user, an automatic and another user
  // buffer, the last one gets 1.
  uint32_t userIndex = 0;
  for (uint32_t declaration = 0; declaration < m_desc.constantBuffers.Count(); ++declaration) {
    const char* name = m_desc.constantBuffers[declaration].name.GetString();
    const ZUN::vSmartPtr buffer = dynamic_cast<vConstantBuffer*>(resources->Get("ConstantBuffer", name, true));
    vConstantBufferRuntime* runtime = vConstantBufferRuntime::CreateInstance(buffer.Get());
    // A declaration without a runtime is left out of m_loadedConstantBuffers and takes no user
    // index, so the later ones move up.
    if (!runtime) continue;
    m_loadedConstantBuffers.push_back({declaration, buffer, runtime});
    if (buffer->GetDesc().IsAutomatic()) continue;

    for (const auto& parameter : buffer->GetDesc().userParameters) {
      // The first buffer to use a parameter name keeps it. A later one is logged and cannot be
      // reached by that name.
      if (m_parametersTable.parameters.Insert(ZUN::HashName(parameter.key), {userIndex, parameter.value}).inserted)
        continue;
      ZUN::LogDefault(ZUN::kLogWarning, "Uniform name %s in effect %s is not unique", parameter.key.GetString(),
                      m_desc.name.GetString());
    }
    ++userIndex;
  }
}

void vEffect::_CreateResourceEntries() {
  // Should two names have one hash, the kind entered first keeps it.
  ResourceTable& table = m_parametersTable.resources;
  EnterResources(table, Type::UnorderedBuffer, m_desc.unorderedBuffers);
  EnterResources(table, Type::Texture, m_desc.textures);
  EnterResources(table, Type::Image, m_desc.images);
  EnterResources(table, Type::Sampler, m_desc.samplers);
  EnterResources(table, Type::Buffer, m_desc.buffers);
}

// The blob at position n belongs to the buffer with userIndex n in the parameter table.
void vEffect::CopyConstantBuffers(vArray<vBlob>& out) const {
  out.Clear();
  for (const LoadedConstantBuffer& loaded : m_loadedConstantBuffers) {
    const vConstantBufferDesc& buffer = loaded.buffer->GetDesc();
    if (!buffer.IsAutomatic()) out.Append(buffer.defaultData);  // a vConstantBuffer has padded it to 16 bytes
  }
}

void vEffect::Reload(const Desc& desc) {
  const FrameExclusion exclusion;
  m_isRefused = false;
  // An empty effect would cost its materials all their values. It is still rebuilt, as its programs are about to go.
  const Desc next = HasUniqueIdentifiers(desc) ? desc : m_desc;

  // Materials need the old layout to find their values after the rebuild. The table must also be
  // empty by then, or the insertions would meet the old names and report them as not unique.
  const ParametersTable previousLayout = std::exchange(m_parametersTable, {});
  // The passes hold state handles that _ReleaseObjects deletes, so they go first, along with their
  // cached programs.
  m_runtimeTechniques.clear();
  m_loadedConstantBuffers.clear();
  _ReleaseObjects();
  _BuildFromDesc(next);

  // This comes last because the materials have to see the new tables.
  for (const auto& user : m_usingMaterials) user.key->_OnEffectRebuilt(previousLayout);
}

void vEffect::Rebuild() {
  // Reload clears the flag, but building the same description again does not settle a refusal, so
  // the flag is put back.
  const bool isRefused = m_isRefused;
  Reload(Desc(m_desc));
  m_isRefused = isRefused;
}

void vEffect::AddUsingMaterial(vMaterial* material) {
  if (!material) return;
  const std::lock_guard lock(m_mutex);
  // The map serves as a set: Reload looks only at its keys.
  m_usingMaterials.Insert(material, true);
}

void vEffect::RemoveUsingMaterial(vMaterial* material) {
  const std::lock_guard lock(m_mutex);
  m_usingMaterials.Remove(material);
}

uint32_t vEffect::MaterialHash::operator()(const vMaterial* material) const {
  return ZUN::vHashFunction<const vMaterial*>()(material);
}
