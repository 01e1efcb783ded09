#include "shaders/sources/vShaderSources.h"

#include <algorithm>

#include "effects/client/ClientLimits.h"
#include "graphics/vShaderConcatenation.h"
#include "kernel/vAssert.h"
#include "kernel/vLog.h"

bool vShaderSources::Exists(const char* name) const {
  return std::ranges::any_of(m_providers, [&](const auto& provider) { return provider->Exists(name); });
}

const vShaderSources::Source* vShaderSources::FindShaderSource(const char* name) {
  if (!VRENDER_CHECK_POINTER(name)) return nullptr;
  if (const auto cached = m_cache.find(name); cached != m_cache.end()) return &cached->second;
  for (const auto& provider : m_providers) {
    Source source;
    if (Succeeded(provider->GetSource(name, source.resolvedName, source.text))) {
      return &m_cache.emplace(name, std::move(source)).first->second;
    }
  }
  return nullptr;
}

vStatus vShaderSources::AppendClientShader(const char* name, vShaderConcatenation& target) {
  const Source* source = FindShaderSource(name);
  if (!source) return kStatusFail;
  if (!target.GetClientOrigin().empty() && source->text.size() > client_limits::kMaxSourceBytes) {
    ZUN::LogQova(ZUN::kLogError, "%s: %s", target.GetClientOrigin().c_str(),
                 client_limits::DescribeOversizedSource(source->resolvedName, source->text.size()).c_str());
    return kStatusFail;
  }
  if (!m_restrictions.privateShaders.contains(name)) {
    for (const std::string& word : m_restrictions.forbiddenWords) {
      if (source->text.find(word) == std::string::npos) continue;
      ZUN::LogQova(ZUN::kLogError, "Use of string '%s' is strictly forbidden in client shader code - Please Remove it",
                   word.c_str());
      return kStatusFail;
    }
  }
  target.Append(source->resolvedName, source->text, m_restrictions.addressingShaders.contains(name));
  return kStatusOk;
}
