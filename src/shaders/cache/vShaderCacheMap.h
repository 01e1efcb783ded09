#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "shaders/cache/vShaderCacheKey.h"
#include "shaders/cache/vShaderProgram.h"

/// Built programs by key. Deleting an entry deletes its shaders and its pipeline.
class vShaderCacheMap {
 public:
  using EffectNames = std::set<std::string, std::less<>>;

  struct Entry {
    std::unique_ptr<vShaderProgram> program;
    /// The effects that the program was made from or stands in for. A key's text cannot be trusted to tell them:
    /// a name may end in a tag's letter.
    EffectNames effects;
  };

  /// Null when the key is absent.
  Entry* Find(const vShaderCacheKey& key);
  /// A key that is present is logged and keeps its program; the result is then null.
  Entry* Insert(vShaderCacheKey key, Entry entry);
  /// Deletes the entries for whose effects the predicate holds.
  void EraseIf(const std::function<bool(const EffectNames&)>& predicate);

  /// The text of the cache file: each key's text and options, in key order.
  std::string Serialize(std::string_view version) const;

 private:
  std::map<vShaderCacheKey, Entry, vShaderCacheKey::Less> m_programs;
};
