#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kernel/vHash.h"
#include "shaders/vShaderOptions.h"
#include "vFlatMap.h"

/// Entries sorted by option index, then by value.
using vShaderOptionSet = std::vector<vRuntimeShaderOption>;

/// The names and the interned sets behind `vShaderOptions`. It only ever grows.
class vShaderOptionRegistry {
 public:
  using Handle = vShaderOptions::Handle;

  static vShaderOptionRegistry& Get();
  static const char* GetCommonName(uint16_t index);

  /// Registers the common options, so that the set {i, 1} of common option i has the handle i + 1.
  vShaderOptionRegistry();

  /// Registers a new name. Nothing for a null name, or when all indices are taken.
  std::optional<uint16_t> GetOptionIndex(const char* iStr);
  const char* GetName(uint16_t index) const { return m_names[index].c_str(); }

  Handle InternSet(const vShaderOptionSet& entries);
  /// Stays valid while other sets are interned.
  std::span<const vRuntimeShaderOption> GetSet(Handle set) const;
  Handle Combine(Handle a, Handle b);

  /// An emptied list for building a set to intern, which keeps its storage from call to call.
  vShaderOptionSet& TakeScratch();

 private:
  struct SetHash {
    size_t operator()(const vShaderOptionSet& set) const;
  };

  void _MergeSets(Handle first, Handle second, vShaderOptionSet& merged) const;

  std::vector<std::string> m_names;
  ZUN::vHash<ZUN::vString, uint16_t> m_indices;
  std::vector<vShaderOptionSet> m_sets;  // by handle - 1
  vFlatMap<vShaderOptionSet, Handle, SetHash> m_handles;
  vFlatMap<uint64_t, Handle> m_combinations;  // by the unordered pair of handles
  vShaderOptionSet m_scratch;
};
