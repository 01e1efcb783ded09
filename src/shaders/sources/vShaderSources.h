#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
    bool isEngineData = false;  ///< The engine's own file, read from its data folder and from no provider.
  };

  struct Restrictions {
    std::set<std::string> forbiddenWords;  ///< They also match inside longer words.
    std::set<std::string> privateShaders;  ///< These may use any word.
    /// The engine's sources that read through addresses. In a client effect's program, only they may turn integers
    /// into references, and the client's code may not call their functions. The right goes with the engine's own
    /// file, never with another of the same name.
    std::set<std::string> addressingShaders;
  };

  /// Providers are asked in the order in which they were added, after the engine's own data, which holds the
  /// engine's sources and which no provider can stand in for.
  void AddProvider(std::unique_ptr<vShaderLibrary> provider) { m_providers.push_back(std::move(provider)); }
  bool HasProvider() const { return !m_providers.empty(); }
  void SetRestrictions(Restrictions restrictions) { m_restrictions = std::move(restrictions); }

  /// Asks the providers, not the cache.
  bool Exists(const char* name) const;
  /// Null when no provider has the shader. The result stays valid, and unchanged, until `ClearCache`.
  const Source* FindShaderSource(const char* name);
  /// Appends nothing, and fails, when the shader is missing or contains a forbidden word.
  vStatus AppendClientShader(const char* name, vShaderConcatenation& target);
  void ClearCache() {
    m_cache.clear();
    m_unusable.clear();
  }

 private:
  /// Tells, once, the providers' copies of one of the engine's sources, which are never read.
  void _TellPassedOverCopies(const char* name, const Source& engineSource);

  std::vector<std::unique_ptr<vShaderLibrary>> m_providers;
  std::unordered_map<std::string, Source> m_cache;  // by requested name
  std::unordered_set<std::string> m_unusable;        // found, and not read: told once
  Restrictions m_restrictions;
};
