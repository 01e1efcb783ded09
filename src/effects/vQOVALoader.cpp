#include "effects/vQOVALoader.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/vResourceManager.h"
#include "effects/BaseName.h"
#include "effects/FileKind.h"
#include "effects/client/vSAXPQOVA1Handler.h"
#include "effects/vEffect.h"
#include "effects/vQOVALoaderReader.h"
#include "effects/xml/vSAXConstantBufferHandler.h"
#include "effects/xml/vSAXFxValueBuffer.h"
#include "graphics/vProgramOperations.h"
#include "graphics/vRasterizerManager.h"
#include "host/vSAXReader.h"
#include "kernel/vLog.h"

namespace {

/// The defines that only `kAdvancedEffects` may keep.
constexpr std::string_view kAdvancedTags[] = {"PQOVA_ENABLE_IBL_CONTROL", "PQOVA_ENABLE_BRDF_CONTROL",
                                              "PQOVA_ENABLE_BLINN_PHONG_NDF", "PQOVA_ENABLE_CUSTOM_BRDF_LAYER",
                                              "PQOVA_ENABLE_IBL_MIRROR_MAP"};
constexpr std::string_view kAdvancedEffects[] = {"Ocean", "ForestDrawIndirectLeavesBB", "BillboardsDrawIndirect",
                                                 "ForestDrawIndirect", "GrassDrawIndirect"};

vQOVALoader* s_instance = nullptr;

const char* OrEmpty(const char* text) { return text ? text : ""; }

const ZUN::vString& NameOf(const vShaderOptionDesc& define) { return define.name; }
const ZUN::vString& NameOf(const vEffectNamePair& macro) { return macro.first; }

/// Defines and macros alike.
template <class Define>
void RemoveAdvancedDefines(vArray<Define>& defines, const char* path) {
  for (uint32_t i = 0; i < defines.Count();) {
    if (std::ranges::count(kAdvancedTags, NameOf(defines[i]).View()) == 0) {
      ++i;
      continue;
    }
    ZUN::LogQova(ZUN::kLogError, "Warning: The effect %s is not authorized to use the tag <%s>", path,
                 NameOf(defines[i]).GetString());
    defines.Remove(&defines[i]);
  }
}

void HandleAdvancedEffects(vEffectDesc& desc, const char* path) {
  if (std::ranges::count(kAdvancedEffects, desc.name.View()) > 0) return;
  for (vEffectTechnique& technique : desc.techniques) {
    for (vEffectPass& pass : technique.passes) {
      RemoveAdvancedDefines(pass.defines, path);
      RemoveAdvancedDefines(pass.macros, path);
    }
  }
}

/// The schemas that creating the loader reads, in the order in which it first needs them: the models of client
/// effects, the base effect that they build on, the declarations that it builds on, and the constant buffers that they
/// declare. As the handlers of those files name them; a name that drifts costs only time.
constexpr const char* kSchemasReadAtCreation[] = {"PQOVA1", "QOVA", "ResourceDeclarations", "ConstantBuffer"};

void ReportBadFile(const char* path) { ZUN::LogQova(ZUN::kLogError, "Error : The XML file  %s contains errors", path); }

}  // namespace

bool vQOVALoader::CreateInstance() {
  if (s_instance) return false;
  s_instance = new vQOVALoader;
  s_instance->_PreloadInheritableEffects();
  return true;
}

struct vQOVALoader::SchemasAhead::Compilation {
  std::vector<std::string> paths;
  std::jthread thread;
};

vQOVALoader::SchemasAhead::SchemasAhead() {
  const vResourceManager* const resources = vResourceManager::GetInstance();
  if (!resources) return;
  try {
    auto compilation = std::make_unique<Compilation>();
    for (const char* schema : kSchemasReadAtCreation) {
      ZUN::vString path;
      if (Succeeded(resources->FindResourceW("Schema", schema, path))) {
        compilation->paths.emplace_back(path.GetString());
      }
    }
    compilation->thread = std::jthread([&paths = compilation->paths] {
      for (const std::string& path : paths) vSAXReader::CompileAhead(path, kEffectNamespace);
    });
    m_compilation = std::move(compilation);
  } catch (const std::exception&) {
    // Without memory or a thread: the loader compiles them when it reads them.
  }
}

vQOVALoader::SchemasAhead::~SchemasAhead() = default;

bool vQOVALoader::DestroyInstance() {
  if (!s_instance) return false;
  delete std::exchange(s_instance, nullptr);
  return true;
}

vQOVALoader* vQOVALoader::GetInstance() { return s_instance; }

vQOVALoader::vQOVALoader() : m_reader(std::make_unique<Reader>()) {}

vQOVALoader::~vQOVALoader() = default;

vEffect* vQOVALoader::LoadEffect(const Formats& formats, const char* name, bool useErrorEffect) {
  vResourceManager* const resources = vResourceManager::GetInstance();
  if (!resources) return nullptr;
  const auto get = [&](const char* type) { return dynamic_cast<vEffect*>(resources->Get(type, name)); };
  // The file that getting the effect as that type would read, where it is not loaded yet.
  enum class Unread { None, OfTheKind, OfAnotherKind };
  const auto findUnread = [&](EFormat format, const char* type) {
    ZUN::vString path;
    if (resources->IsLoaded(type, name) || Failed(resources->FindResourceW(type, name, path))) return Unread::None;
    return DescribeOtherKind(path.GetString(), format) ? Unread::OfAnotherKind : Unread::OfTheKind;
  };
  // A folder may hold files of several kinds; one of another kind is passed over here, not read and refused.
  const auto getIfAllowed = [&](EFormat format, const char* type) {
    return formats.Has(format) && findUnread(format, type) != Unread::OfAnotherKind ? get(type) : nullptr;
  };
  const auto isUnreadClientFile = [&](EFormat format, const char* type) {
    return formats.Has(format) && findUnread(format, type) == Unread::OfTheKind;
  };

  if (std::string_view(OrEmpty(name)) == kErrorEffectName) return get("PQOVA_1");
  if (vEffect* effect = getIfAllowed(EFormat::SceneEffect, "SceneEffect")) return effect;
  if (vEffect* effect = getIfAllowed(EFormat::ResourceDeclarations, "ResourceDeclarations")) return effect;
  if (vEffect* effect = getIfAllowed(EFormat::Effect, "Effect")) return effect;

  // A client effect's programs compile in the compiler's processes, which start while its file is read.
  if (isUnreadClientFile(EFormat::PQOVA_1, "PQOVA_1") || isUnreadClientFile(EFormat::PQOVA_0, "PQOVA_0")) {
    vGraphicsCore::PrepareClientShaders();
  }
  // The error effect is this type's default resource, so getting it means that the named effect did not load.
  vEffect* const client = getIfAllowed(EFormat::PQOVA_1, "PQOVA_1");
  const bool isErrorEffect =
      resources->IsLoaded("PQOVA_1", kErrorEffectName) && client == resources->Access("PQOVA_1", kErrorEffectName);
  // Or, where it was read some other way, as it is got.
  if (client && !isErrorEffect) {
    vGraphicsCore::PrepareClientShaders();
    return client;
  }
  if (vEffect* effect = getIfAllowed(EFormat::PQOVA_0, "PQOVA_0")) {
    vGraphicsCore::PrepareClientShaders();
    return effect;
  }
  return useErrorEffect ? client : nullptr;
}

vStatus vQOVALoader::LoadEffectDesc(const char* path, EFormat format, vEffectDesc& out) const {
  const vRasterizerManager* const backEnd = vRasterizerManager::GetInstance();
  if (!backEnd) return kStatusOk;
  if (!backEnd->IsReady()) return kStatusFail;

  path = OrEmpty(path);
  // A name that is also the file of another kind, found first in a folder that several kinds share, is no broken file.
  if (const std::optional<std::string> otherKind = DescribeOtherKind(path, format)) {
    ZUN::LogQova(ZUN::kLogError, "%s", otherKind->c_str());
    return kStatusFail;
  }
  if (Failed(m_reader->LoadDesc(path, format, out))) {
    ReportBadFile(path);
    return kStatusFail;
  }
  HandleAdvancedEffects(out, path);
  return kStatusOk;
}

vConstantBuffer* vQOVALoader::LoadConstantBuffer(const char* path) const {
  const vRasterizerManager* const backEnd = vRasterizerManager::GetInstance();
  if (!backEnd || !backEnd->IsReady()) return nullptr;

  path = OrEmpty(path);
  const auto handler = m_reader->ParseConstantBuffer(path);
  if (!handler) {
    ReportBadFile(path);
    return nullptr;
  }
  if (m_reader->IsNamedLikeItsFile(path, *handler)) return nullptr;
  if (Failed(handler->SetFileName(std::string(GetBaseName(path)).c_str()))) return nullptr;
  return handler->CreateConstantBuffer();
}

vStatus vQOVALoader::ValidateConstantBuffer(const char* path) const {
  return m_reader->ValidateConstantBuffer(OrEmpty(path));
}

vStatus vQOVALoader::ValidateEffect(const char* path, vEffectDesc* out) const {
  return m_reader->Validate(OrEmpty(path), EFormat::Effect, "The effect %s is not valid", out);
}

vStatus vQOVALoader::ValidatePQOVA0(const char* path, vEffectDesc* out) const {
  return m_reader->Validate(OrEmpty(path), EFormat::PQOVA_0, "The PQOVA0 %s is not valid", out);
}

vStatus vQOVALoader::ValidatePQOVA1(const char* path, vEffectDesc* out) const {
  return m_reader->Validate(OrEmpty(path), EFormat::PQOVA_1, "The PQOVA1 %s is not valid", out);
}

vStatus vQOVALoader::ValidateResourceDeclarations(const char* path, vEffectDesc* out) const {
  return m_reader->Validate(OrEmpty(path), EFormat::ResourceDeclarations,
                            "The sampler declarations file %s is not valid", out);
}

vStatus vQOVALoader::ValidateSceneEffect(const char* path, vEffectDesc* out) const {
  return m_reader->Validate(OrEmpty(path), EFormat::SceneEffect, "The scene effect %s is not valid", out);
}

void vQOVALoader::_PreloadInheritableEffects() {
  const vResourceManager* const resources = vResourceManager::GetInstance();
  if (!resources) return;
  PQOVA0Config::Get();
  if (PQOVA1Config::Get().GetRefusal()) return;  // already told

  for (const auto& [modelName, effectName] : vSAXPQOVA1Handler::kInheritanceModels) {
    ZUN::vString path;
    resources->FindResourceW("PQOVA_1", effectName, path);
    vEffectDesc desc;
    if (Succeeded(LoadEffectDesc(path.GetString(), EFormat::PQOVA_1, desc))) {
      vSAXPQOVA1Handler::SetPreloadedModel(modelName, desc);
    } else {
      ZUN::LogQova(ZUN::kLogError, "Unable to preload inheritable effect '%s'!", effectName);
    }
  }
}
