/*
 * Keeps built programs in a map ordered by key and writes the keys as JSON. Find and Insert return
 * pointers into the map, which stay valid until EraseIf removes that entry or the map goes.
 * Serialize reads the keys alone, not the programs.
 */
#include "shaders/cache/vShaderCacheMap.h"

#include "kernel/vJSONWriter.h"
#include "kernel/vLog.h"
#include "shaders/vShaderOptions.h"

namespace {

ZUN::vJSONArray SerializeOptions(vShaderOptions::Handle set) {
  vArray<vShaderOptionDesc> options;
  vShaderOptions::ListOptions(set, options);
  ZUN::vJSONArray array;
  for (const vShaderOptionDesc& option : options) {
    auto object = ZUN::vJSONObject::Create();
    object.PushEntry("name", option.name.View());
    object.PushEntry("value", option.value);
    array.PushValue(object);
  }
  return array;
}

}  // namespace

vShaderCacheMap::Entry* vShaderCacheMap::Find(const vShaderCacheKey& key) {
  const auto found = m_programs.find(key);
  return found == m_programs.end() ? nullptr : &found->second;
}

vShaderCacheMap::Entry* vShaderCacheMap::Insert(vShaderCacheKey key, Entry entry) {
  // When the key is present, the new entry stays in the parameter and is destroyed on return,
  // along with any program it owns.
  const auto [position, inserted] = m_programs.try_emplace(std::move(key), std::move(entry));
  if (inserted) return &position->second;
  ZUN::LogQova(ZUN::kLogError, "The requested key already exists in the shaderCacheMap");
  return nullptr;
}

void vShaderCacheMap::EraseIf(const std::function<bool(const EffectNames&)>& predicate) {
  // This also destroys the programs, so their shader handles must no longer be in use.
  std::erase_if(m_programs, [&](const auto& element) { return predicate(element.second.effects); });
}

std::string vShaderCacheMap::Serialize(std::string_view version) const {
  ZUN::vJSONArray permutations;
  // Key order starts with the options handle and reaches the text fourth, so the permutations are
  // not sorted by name.
  for (const auto& [key, entry] : m_programs) {
    auto permutation = ZUN::vJSONObject::Create();
    permutation.PushEntry("name", key.GetText());
    permutation.PushEntry("options", SerializeOptions(key.GetOptions()));
    permutations.PushValue(permutation);
  }
  auto cache = ZUN::vJSONObject::Create();
  cache.PushEntry("Version", version);
  cache.PushEntry("Macros", permutations);
  auto root = ZUN::vJSONObject::Create();
  root.PushEntry("SBCache", cache);
  return root.Serialize();
}
