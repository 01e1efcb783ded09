#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/vStatus.h"
#include "shaders/sources/vShaderLibrary.h"

class vShaderConcatenation;

/// The shader texts that the builder can use: its providers, a cache in front of them, and the words that client
/// shaders must not contain.
class vShaderSources {
 public:
  struct Source {
    std::string resolvedName;
    std::string text;
  };

  struct Restrictions {
    std::set<std::string> forbiddenWords;  ///< They also match inside longer words.
    std::set<std::string> privateShaders;  ///< These may use any word.
    /// The engine's sources that read through addresses. In a client effect's program, only they may turn integers
    /// into references, and the client's code may not call their functions.
    std::set<std::string> addressingShaders;
  };

  /// Providers are asked in the order in which they were added.
  void AddProvider(std::unique_ptr<vShaderLibrary> provider) { m_providers.push_back(std::move(provider)); }
  bool HasProvider() const { return !m_providers.empty(); }
  void SetRestrictions(Restrictions restrictions) { m_restrictions = std::move(restrictions); }

  /// Asks the providers, not the cache.
  bool Exists(const char* name) const;
  /// Null when no provider has the shader. The result stays valid, and unchanged, until `ClearCache`.
  const Source* FindShaderSource(const char* name);
  /// Appends nothing, and fails, when the shader is missing or contains a forbidden word.
  vStatus AppendClientShader(const char* name, vShaderConcatenation& target);
  void ClearCache() { m_cache.clear(); }

 private:
  std::vector<std::unique_ptr<vShaderLibrary>> m_providers;
  std::unordered_map<std::string, Source> m_cache;  // by requested name
  Restrictions m_restrictions;
};
