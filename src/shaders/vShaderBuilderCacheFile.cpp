// The cache file: the list of permutations that one run built and the next builds at start-up.

#include "core/vResourceManager.h"
#include "host/ZEKEnvironment.h"
#include "host/ZEKFile.h"
#include "kernel/vJSONParser.h"
#include "kernel/vLog.h"
#include "passes/vPassParameters.h"
#include "shaders/Text.h"
#include "shaders/vShaderBuilderImpl.h"

std::string vShaderBuilderImpl::_InTempDirectory(std::string_view name) {
  return JoinText(OrEmpty(ZEKGetTempDirectory()), name);
}

void vShaderBuilderImpl::PrebuildStartupCache() {
  // A file that is missing or out of date only means that permutations are built on first use.
  if (m_initFile.isEnabled) InitCache(m_initFile.name.c_str());
}

vStatus vShaderBuilderImpl::DumpCache(const char* path) {
  if (!path || Failed(ZEKWriteFile(path, m_programs.Serialize(m_version)))) return kStatusFail;
  ZUN::LogQova(ZUN::kLogError, "Cache dumped in %s", path);
  return kStatusOk;
}

vStatus vShaderBuilderImpl::InitCache(const char* path) {
  // The file holds neither pass parameters nor hit groups, so only permutations without them gain from it.
  const vPassParameters::Handle passParameters = vPassParameters::CreatePassParameters({});
  const vResourceManager* resources = vResourceManager::GetInstance();
  if (!resources) return kStatusOk;

  const std::string name = path ? path : _InTempDirectory(kDefaultCacheName);
  ZUN::vJSONParser parser;
  ZUN::vString file;
  if (Succeeded(resources->FindResourceW("Config", name.c_str(), file))) parser.ReadFile(file.GetString());
  const uint32_t cache = parser.GetObjectFirstEntry(ZUN::vJSONParser::kRoot);
  std::string_view version;
  parser.ReadString(cache, "Version", version);
  if (version != m_version) return kStatusFail;

  vStatus result = kStatusOk;
  for (const uint32_t permutation : parser.GetElements(cache, "Macros")) {
    std::string_view text;
    parser.ReadString(permutation, "name", text);
    const auto names = vShaderCacheKey::Parse(text);
    // A hit group's entry names no effect that can be loaded: the stand-in for missing effects would take its key.
    if (!names || names->IsOfHitGroup()) continue;
    const std::string effect(names->effect), technique(names->technique), pass(names->pass);
    const vShaderOptions::Handle options = _ReadOptionList(parser, permutation, "options");
    if (Failed(GetShader(nullptr, nullptr, effect.c_str(), technique.c_str(), pass.c_str(), options, passParameters,
                         IsIntrospectionEnabled(), IsBindlessSupported()))) {
      result = kStatusFail;
    }
  }
  return result;
}
