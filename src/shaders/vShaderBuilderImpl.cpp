// The builder's life, configuration and reloads.

#include "shaders/vShaderBuilderImpl.h"

#include "core/vResourceManager.h"
#include "effects/vEffect.h"
#include "host/ZEKEnvironment.h"
#include "kernel/vJSONParser.h"

namespace {

constexpr uint32_t kRoot = ZUN::vJSONParser::kRoot;

// The resource types that a reload reads again, each with the format in which the loader is to
// parse it.
constexpr std::pair<const char*, vQOVALoader::EFormat> kEffectTypes[] = {
    {"Effect", vQOVALoader::EFormat::Effect},
    {"PQOVA_1", vQOVALoader::EFormat::PQOVA_1},
    {"PQOVA_0", vQOVALoader::EFormat::PQOVA_0},
};

/// Every type whose resources are effects, those that no reload reads again included.
constexpr const char* kAllEffectTypes[] = {"Effect", "PQOVA_1", "PQOVA_0", "SceneEffect", "ResourceDeclarations"};

// A name that is not listed gives `Unknown`, for which no provider can be created, so the
// configuration that holds it fails. The comparison is case-sensitive.
vShaderLibrary::Type ParseLibraryType(std::string_view name) {
  using enum vShaderLibrary::Type;
  constexpr std::pair<std::string_view, vShaderLibrary::Type> kTypes[] = {
      {"Map", Map}, {"Bundle", Bundle}, {"Disk", Disk}};
  for (const auto& [typeName, type] : kTypes) {
    if (typeName == name) return type;
  }
  return Unknown;
}

// Duplicates in the array collapse, and the order is lost; where order matters, as for the
// internal shaders, the array is read directly.
std::set<std::string> ReadStringSet(const ZUN::vJSONParser& parser, const char* key) {
  std::vector<std::string> texts;
  parser.ReadStringArray(kRoot, key, texts);
  return {texts.begin(), texts.end()};
}

}  // namespace

vShaderAccessConfig vShaderBuilderImpl::s_accessConfig;

// The concatenation has to exist before the configuration is read, because reading it appends the
// internal shaders to it.
vShaderBuilderImpl::vShaderBuilderImpl()
    : m_openGLWriter(vGLSLDeclarationWriter::Create(EGraphicsAPI::OpenGL)),
      m_vulkanWriter(vGLSLDeclarationWriter::Create(EGraphicsAPI::Vulkan)),
      m_concatenation(vShaderConcatenation::Create()) {
  // Without a configuration there is still a builder, which a later ReloadConfiguration can set up.
  _ReadConfiguration("ShaderBuilder");
  // Comes after the configuration, so that the variable overrides the file names given there. The
  // dump name stays bare, since the destructor puts the directory before it and `.js` after it.
  if (ZEKGetEnv("KomUseSBCache")) {
    m_initFile = {_InTempDirectory(kDefaultCacheName), true};
    m_dumpFile = {kDefaultCacheName, true};
  }
  // The callback captures `this`, so the destructor has to unregister it.
  if (vRasterizerManager* rasterizer = vRasterizerManager::GetInstance()) {
    m_eventCallback = rasterizer->RegisterCallback(
        [this](handletd<vDevice>, vRasterizerManager::DeviceEvent event) { _OnRasterizerEvent(event); });
  }
}

// Unregisters first, so that no device event reaches a builder that is going away, and then writes
// the dump while the programs still exist.
vShaderBuilderImpl::~vShaderBuilderImpl() {
  vRasterizerManager* rasterizer = vRasterizerManager::GetInstance();
  if (rasterizer && m_eventCallback) rasterizer->UnregisterCallback(m_eventCallback);
  if (m_dumpFile.isEnabled) DumpCache(_InTempDirectory(m_dumpFile.name + ".js").c_str());
}

void vShaderBuilderImpl::RebuildInternals() {
  // Starts from a new concatenation, as appending to the old one would put the internal shaders in
  // twice.
  m_concatenation = vShaderConcatenation::Create();
  _AppendInternalShaders();
}

// Resets what the old configuration set and reads the new one; the providers stay. If reading
// fails, there is no refresh: listeners are not told, and the programs already built remain. On
// success, Refresh assembles the internal shaders once more, as the first assembly may have used
// cached texts.
vStatus vShaderBuilderImpl::ReloadConfiguration(const char* name) {
  m_sources.SetRestrictions({});
  m_internalShaders.clear();
  m_isConfigured = m_dumpFile.isEnabled = m_initFile.isEnabled = false;
  m_concatenation = vShaderConcatenation::Create();
  return Failed(_ReadConfiguration(name)) ? kStatusFail : Refresh(false);
}

vStatus vShaderBuilderImpl::Refresh(bool) {
  // The texts have to go before the internals are rebuilt, or the old ones would be appended
  // again. The error shaders go too, as they were built with the old internals.
  m_sources.ClearCache();
  m_errorRasterShaders = {};
  m_errorHitGroup = {};
  RebuildInternals();
  _FireRefreshShaderCacheEvent();
  return ReloadEffect(nullptr);
}

// Null stands for all effects. Success means that the pass over the effects was made, not that
// each could be read; those that could not are passed on as kept effects.
vStatus vShaderBuilderImpl::ReloadEffects(const char* effectName, vArray<ZUN::vString>&) {
  const vResourceManager* resources = vResourceManager::GetInstance();
  if (!vQOVALoader::GetInstance() || !resources) return kStatusFail;

  // An effect that could not be read again goes on drawing with the programs that it has.
  EffectNames keptEffects;
  for (const auto& [type, format] : kEffectTypes) {
    vArray<ZUN::vString> names;
    resources->GetResourcesList(type, names);
    for (const ZUN::vString& name : names) {
      // Effects that are not loaded are skipped, since they hold no description to renew.
      if ((effectName && name != effectName) || !resources->IsLoaded(type, name.GetString())) continue;
      if (!_ReloadEffect(type, format, name.GetString())) keptEffects.emplace(name.View());
    }
  }
  // Runs after the loop, because only then is it known which effects keep their programs.
  _ClearCache(effectName, keptEffects);
  return kStatusOk;
}

vStatus vShaderBuilderImpl::ReloadEffect(const char* effectName) {
  vArray<ZUN::vString> results;
  return ReloadEffects(effectName, results);
}

bool vShaderBuilderImpl::ShaderExists(const char* name) { return m_sources.Exists(name); }

// A missing shader empties `text`, so only the return value tells it from a shader without text.
bool vShaderBuilderImpl::GetShaderSource(const char* name, ZUN::vString& text) {
  const vShaderSources::Source* source = m_sources.FindShaderSource(name);
  text = source ? std::string_view(source->text) : std::string_view();
  return source != nullptr;
}

vStatus vShaderBuilderImpl::_ReadConfiguration(const char* name) {
  const vResourceManager* resources = vResourceManager::GetInstance();
  if (!resources) return kStatusFail;
  // A file that is missing or unreadable has no keys, and every key is optional.
  ZUN::vJSONParser parser;
  ZUN::vString path;
  if (Succeeded(resources->FindResourceW("Config", name, path))) parser.ReadFile(path.GetString());

  // Cleared first, so that no version from an earlier configuration remains. InitCache compares it
  // with the version in the cache file.
  m_version.clear();
  parser.ReadString(kRoot, "Version", m_version);
  // The provider has to be there before the internal shaders are appended below, as they may come
  // from it.
  if (Failed(_AddProvider(parser))) return kStatusFail;

  parser.ReadStringArray(kRoot, "Internals", m_internalShaders);
  std::set<std::string> privateShaders = ReadStringSet(parser, "PrivateShaders");
  // Internal shaders count as private and so may hold forbidden words. The restrictions must be
  // set before they are appended, which is when the words are checked.
  privateShaders.insert(m_internalShaders.begin(), m_internalShaders.end());
  m_sources.SetRestrictions(
      {ReadStringSet(parser, "Keywords"), std::move(privateShaders), ReadStringSet(parser, "AddressingShaders")});

  parser.ReadString(kRoot, "FallBackShader", m_fallbackShader);
  for (auto [key, file] : {std::pair{"Dump_CacheFileName", &m_dumpFile}, {"Init_CacheFileName", &m_initFile}}) {
    // A cache file is in use only if its key is present and names something.
    file->isEnabled = Succeeded(parser.ReadString(kRoot, key, file->name)) && !file->name.empty();
  }
  m_defaultOptions = _ReadOptionList(parser, kRoot, "DefaultOptions");

  // Has to be set before the call below, which refuses to work for a builder that is not
  // configured.
  m_isConfigured = true;
  _AppendInternalShaders();
  return kStatusOk;
}

vStatus vShaderBuilderImpl::_AddProvider(const ZUN::vJSONParser& configuration) {
  std::string_view type = "Bundle";
  // Without the key, a provider from an earlier configuration goes on serving; only a builder that
  // has none falls back to `Bundle`.
  if (Failed(configuration.ReadString(kRoot, "ShaderLibrary", type)) && m_sources.HasProvider()) return kStatusOk;
  auto provider = vShaderLibrary::Create(ParseLibraryType(type), s_accessConfig);
  if (!provider) return kStatusFail;
  m_sources.AddProvider(std::move(provider));
  return kStatusOk;
}

vShaderOptions::Handle vShaderBuilderImpl::_ReadOptionList(const ZUN::vJSONParser& parser, uint32_t object,
                                                           const char* key) {
  vArray<vShaderOptionDesc> options;
  for (const uint32_t element : parser.GetElements(object, key)) {
    ZUN::vString name;
    // Set anew for each element, so that an option without a value gets 0 and not its
    // predecessor's.
    uint32_t value = 0;
    parser.ReadString(element, "name", name);
    parser.ReadInteger(element, "value", value);
    // Only the low 16 bits of a value are kept: 65537 becomes 1.
    options.Append({std::move(name), static_cast<uint16_t>(value)});
  }
  return vShaderOptions::Create(options);
}

vStatus vShaderBuilderImpl::_AppendInternalShaders() {
  if (!m_isConfigured) return kStatusFail;
  // Appends in the configured order, so a shader can use what those before it declare. The first
  // failure stops the loop, and what was appended until then stays.
  for (const std::string& name : m_internalShaders) {
    if (Failed(m_sources.AppendClientShader(name.c_str(), *m_concatenation))) return kStatusFail;
  }
  return kStatusOk;
}

// Losing or resetting the device refreshes everything, which also drops the error shaders; the
// error pipeline is created once the device is restored.
void vShaderBuilderImpl::_OnRasterizerEvent(vRasterizerManager::DeviceEvent event) {
  using enum vRasterizerManager::DeviceEvent;
  if (event == Lost || event == Reset) Refresh(false);
  if (event == Restored) _CreateErrorPipeline();
}

// Covers more types than a reload does, as it goes through all that hold effects. Resources that
// are not loaded, or are not a vEffect, are passed over.
void vShaderBuilderImpl::_ForEachLoadedEffect(const std::function<void(vEffect&)>& visit) {
  vResourceManager* resources = vResourceManager::GetInstance();
  if (!resources) return;
  for (const char* type : kAllEffectTypes) {
    vArray<ZUN::vString> names;
    resources->GetResourcesList(type, names);
    for (const ZUN::vString& name : names) {
      if (!resources->IsLoaded(type, name.GetString())) continue;
      const ZUN::vSmartPtr effect = dynamic_cast<vEffect*>(resources->Access(type, name.GetString()));
      if (effect) visit(*effect);
    }
  }
}

// Expects the resource manager and the loader to exist, which ReloadEffects checks beforehand.
// False tells the caller to keep the programs that the effect has.
bool vShaderBuilderImpl::_ReloadEffect(const char* type, vQOVALoader::EFormat format, const char* name) {
  vResourceManager& resources = *vResourceManager::GetInstance();
  const ZUN::vSmartPtr effect = dynamic_cast<vEffect*>(resources.Access(type, name));
  if (!effect) return false;
  ZUN::vString path;
  vEffectDesc desc;
  if (Failed(resources.FindResourceW(type, name, path)) ||
      Failed(vQOVALoader::GetInstance()->LoadEffectDesc(path.GetString(), format, desc))) {
    if (format == vQOVALoader::EFormat::PQOVA_1) effect->SetRefused();
    return false;
  }
  // Reached only with a complete description, so a file that fails to load leaves the effect's old
  // one in place.
  effect->Reload(desc);
  return true;
}
