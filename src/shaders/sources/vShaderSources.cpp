/*
 * Resolves a shader name to its text and appends client shaders to a concatenation once they pass
 * the restrictions. A lookup goes from the cache to the engine's own data and then to the
 * providers, where the first that succeeds wins. What is read stays in the cache until ClearCache,
 * and AppendClientShader takes its texts from the same lookup.
 */
#include "shaders/sources/vShaderSources.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "core/vEngineData.h"
#include "effects/client/ClientLimits.h"
#include "graphics/vShaderConcatenation.h"
#include "kernel/vAssert.h"
#include "kernel/vLog.h"
#include "shaders/sources/vShaderLibraryDisk.h"

namespace {

constexpr const char* kShaderType = "Shader";

}  // namespace

bool vShaderSources::Exists(const char* name) const {
  // Where the engine's data knows the name, that file alone decides, and no provider is asked.
  if (const std::optional<std::string> engineFile = name ? vEngineData::Find(kShaderType, name) : std::nullopt)
    return std::filesystem::is_regular_file(*engineFile);
  return std::ranges::any_of(m_providers, [&](const auto& provider) { return provider->Exists(name); });
}

const vShaderSources::Source* vShaderSources::FindShaderSource(const char* name) {
  if (!VRENDER_CHECK_POINTER(name)) return nullptr;
  // The address can be handed out because an unordered_map does not move its elements when it
  // grows; only removing the entry ends it.
  if (const auto cached = m_cache.find(name); cached != m_cache.end()) return &cached->second;
  if (const std::optional<std::string> engineFile = vEngineData::Find(kShaderType, name)) {
    Source source{.isEngineData = true};
    // An engine file that cannot be read ends the search, as a provider's copy must not take its
    // place.
    if (Failed(vShaderLibraryDisk::ReadFile(*engineFile, source.resolvedName, source.text))) return nullptr;
    _TellPassedOverCopies(name, source);
    return &m_cache.emplace(name, std::move(source)).first->second;
  }
  if (m_unusable.contains(name)) return nullptr;
  for (const auto& provider : m_providers) {
    Source source;
    if (Succeeded(provider->GetSource(name, source.resolvedName, source.text))) {
      return &m_cache.emplace(name, std::move(source)).first->second;
    }
  }
  // Remembers only names that exist but could not be read, so that their errors are not logged at
  // each request. A name found nowhere is not kept, and a shader added later is found without
  // ClearCache.
  if (Exists(name)) m_unusable.emplace(name);
  return nullptr;
}

vStatus vShaderSources::AppendClientShader(const char* name, vShaderConcatenation& target) {
  const Source* source = FindShaderSource(name);
  if (!source) return kStatusFail;
  // The limit binds only targets with a client origin, private shaders included; a text of exactly
  // the limit passes.
  if (!target.GetClientOrigin().empty() && source->text.size() > client_limits::kMaxSourceBytes) {
    ZUN::LogQova(ZUN::kLogError, "%s: %s", target.GetClientOrigin().c_str(),
                 client_limits::DescribeOversizedSource(source->resolvedName, source->text.size()).c_str());
    return kStatusFail;
  }
  if (!m_restrictions.privateShaders.contains(name)) {
    for (const std::string& word : m_restrictions.forbiddenWords) {
      if (source->text.find(word) == std::string::npos) continue;
      if (target.GetClientOrigin().empty()) {
        ZUN::LogQova(ZUN::kLogError,
                     "Use of string '%s' is strictly forbidden in client shader code - Please Remove it", word.c_str());
      } else {
        ZUN::LogQova(ZUN::kLogError, "%s: the shader %s is refused: it holds '%s', which no client source may hold",
                     target.GetClientOrigin().c_str(), source->resolvedName.c_str(), word.c_str());
      }
      return kStatusFail;
    }
  }
  // The right to use addresses needs both the listed name and the engine's own file.
  target.Append(source->resolvedName, source->text,
                source->isEngineData && m_restrictions.addressingShaders.contains(name));
  return kStatusOk;
}

void vShaderSources::_TellPassedOverCopies(const char* name, const Source& engineSource) {
  static std::mutex s_mutex;
  static std::set<std::string> s_told;
  for (const auto& provider : m_providers) {
    Source copy;
    // A provider that reads through the resource manager finds the engine's own file itself; an archive may hold a
    // copy of it, which changes nothing.
    if (Failed(provider->GetSource(name, copy.resolvedName, copy.text)) || copy.text == engineSource.text) continue;
    // Taken after the provider has read the copy, so no file access happens under the lock.
    const std::lock_guard lock(s_mutex);
    // The set is shared by all instances and outlives ClearCache. With the text as part of the
    // key, an unchanged copy is told once, and an edited one again.
    if (!s_told.insert(std::string(name) + '\n' + copy.resolvedName + '\n' + copy.text).second) continue;
    ZUN::LogQova(ZUN::kLogWarning,
                 "Shader %s is the engine's own, read from %s; %s of the shader library is passed "
                 "over, as no provider may stand in for one of the engine's sources",
                 name, engineSource.resolvedName.c_str(), copy.resolvedName.c_str());
  }
}
