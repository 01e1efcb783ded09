/*
 * Keeps two process-wide registries, one for semantics and one for rasterizer semantics, each a
 * name map beside a vector. The map gives a name's position in the vector, so callers resolve a
 * name once and then fetch by index. Destroying the records invalidates every index and name
 * pointer given out before.
 */
#include "effects/vSemanticManager.h"

#include <map>
#include <string>
#include <vector>

#include "kernel/vLog.h"

namespace {

using NameIndex = std::map<std::string, uint32_t, std::less<>>;

struct Semantic {
  vSemanticManager::Function function = nullptr;
  const char* name = nullptr;  // the key in s_index, which never moves
  uint32_t frequency = 0;
  uint32_t valueSize = 0;
};

NameIndex s_index;
std::vector<Semantic> s_semantics;
NameIndex s_rstIndex;
std::vector<vSemanticManager::RasterizerFunction> s_rstSemantics;

// A `std::string` cannot be built from null, so a null name shares the entry of the empty one.
const char* OrEmpty(const char* name) { return name ? name : ""; }

}  // namespace

void vSemanticManager::RegisterSemantic(const char* name, Function function, uint32_t frequency, uint32_t valueSize) {
  // The size before the append is the new index: with three registered, the fourth gets 3. A
  // repeated name changes neither container, so the first registration stays.
  const auto [entry, isNew] = s_index.try_emplace(OrEmpty(name), s_semantics.size());
  if (!isNew) {
    ZUN::LogDefault(ZUN::kLogWarning, "Semantic %s is already registered", OrEmpty(name));
    return;
  }
  s_semantics.push_back({function, entry->first.c_str(), frequency, valueSize});
}

void vSemanticManager::RegisterRasterizerSemantic(const char* name, RasterizerFunction factory) {
  // Tested before the name is entered, so a refused factory takes no index and leaves the name
  // free.
  if (!factory) {
    ZUN::LogDefault(ZUN::kLogWarning, "Invalid factory function for rasterizer semantic %s", OrEmpty(name));
  } else if (!s_rstIndex.try_emplace(OrEmpty(name), s_rstSemantics.size()).second) {
    ZUN::LogDefault(ZUN::kLogWarning, "Rasterizer semantic %s is already registered", OrEmpty(name));
  } else {
    s_rstSemantics.push_back(factory);
  }
}

// On an unknown name both outputs keep their earlier values.
vStatus vSemanticManager::GetSemantic(const char* name, uint16_t& index, uint32_t& frequency) {
  const auto found = s_index.find(OrEmpty(name));
  if (found == s_index.end()) return kStatusFail;
  index = static_cast<uint16_t>(found->second);
  frequency = s_semantics[found->second].frequency;
  return kStatusOk;
}

const char* vSemanticManager::GetSemanticName(uint32_t index) {
  return index < s_semantics.size() ? s_semantics[index].name : nullptr;
}

uint32_t vSemanticManager::GetValueSize(uint32_t index) {
  return index < s_semantics.size() ? s_semantics[index].valueSize : 0;
}

// Unlike the two getters above, this has no range check; `index` must be one that `GetSemantic`
// gave.
vSemanticManager::Function vSemanticManager::GetFunction(uint32_t index) { return s_semantics[index].function; }

int16_t vSemanticManager::GetRasterizerSemantic(const char* name) {
  const auto found = s_rstIndex.find(OrEmpty(name));
  return found == s_rstIndex.end() ? kNoRasterizerSemantic : static_cast<int16_t>(found->second);
}

vSemanticManager::RasterizerFunction vSemanticManager::GetRasterizerFunction(uint32_t index) {
  return s_rstSemantics[index];
}

void vSemanticManager::DestroyRecords() {
  s_rstSemantics.clear();
  s_rstIndex.clear();
  // Goes before `s_index`, whose keys the records' names point into.
  s_semantics.clear();
  s_index.clear();
}
