/*
 * Offers the operations on option sets as functions from handle to handle over the one shared
 * registry. An interned set is not altered: a change builds a new list in the registry's scratch,
 * interns it and returns the handle of the result, so handles held elsewhere keep their meaning.
 * Names are first resolved to indices, and a name that gets no index changes nothing.
 */
#include "shaders/vShaderOptions.h"

#include <algorithm>
#include <string>

#include "shaders/vShaderOptionRegistry.h"

namespace {

vShaderOptionRegistry& Registry() { return vShaderOptionRegistry::Get(); }

}  // namespace

vShaderOptions::Handle vShaderOptions::Create(const vRuntimeShaderOption& option) {
  // The registry's constructor interns these sets first, so option 4 with value 1 is handle 5
  // without a lookup.
  if (option.index < kCommonOptionCount && option.value == 1) return Handle(option.index + 1u);
  vShaderOptionSet& entries = Registry().TakeScratch();
  entries.push_back(option);
  return Registry().InternSet(entries);
}

vShaderOptions::Handle vShaderOptions::Create(const vShaderOptionDesc& option) {
  return EnableOption({}, option.name.GetString(), option.value);
}

vShaderOptions::Handle vShaderOptions::Create(const vArray<vShaderOptionDesc>& options) {
  vShaderOptionSet& entries = Registry().TakeScratch();
  for (const vShaderOptionDesc& option : options) {
    if (const auto index = Registry().GetOptionIndex(option.name.GetString())) {
      entries.push_back({*index, option.value});
    }
  }
  // Interning compares lists entry by entry, so without the sort the same options in another order
  // would get another handle, and merging would fail.
  std::ranges::sort(entries);
  return Registry().InternSet(entries);
}

vShaderOptions::Handle vShaderOptions::CombineOptions(Handle a, Handle b) { return Registry().Combine(a, b); }

// This does not overwrite: an option already set to another value is a conflict for Combine. To
// change a value, disable the option first.
vShaderOptions::Handle vShaderOptions::EnableOption(Handle set, uint16_t index, uint16_t value) {
  return CombineOptions(set, Create(vRuntimeShaderOption{index, value}));
}

vShaderOptions::Handle vShaderOptions::EnableOption(Handle set, const char* name, uint16_t value) {
  const auto index = Registry().GetOptionIndex(name);
  return index ? EnableOption(set, *index, value) : set;
}

vShaderOptions::Handle vShaderOptions::DisableOption(Handle set, uint16_t index) {
  if (!IsEnabled(set, index)) return set;
  vShaderOptionSet& entries = Registry().TakeScratch();
  for (const vRuntimeShaderOption& option : Registry().GetSet(set)) {
    if (option.index != index) entries.push_back(option);
  }
  // Removing the last option leaves the list empty, which interns as the empty handle.
  return Registry().InternSet(entries);
}

vShaderOptions::Handle vShaderOptions::DisableOption(Handle set, const char* name) {
  const auto index = Registry().GetOptionIndex(name);
  return index ? DisableOption(set, *index) : set;
}

// Presence counts, not the value: an option set to 0 is enabled.
bool vShaderOptions::IsEnabled(Handle set, uint16_t index) {
  const auto entries = Registry().GetSet(set);
  return std::ranges::find(entries, index, &vRuntimeShaderOption::index) != entries.end();
}

bool vShaderOptions::IsEnabled(Handle set, const char* name) {
  // Also spares the registry a new name, since GetOptionIndex registers the names it does not
  // know.
  if (!set) return false;
  const auto index = Registry().GetOptionIndex(name);
  return index && IsEnabled(set, *index);
}

void vShaderOptions::ListOptions(Handle set, vArray<vShader::Macro>& macros) {
  for (const vRuntimeShaderOption& option : Registry().GetSet(set)) {
    macros.Append({Registry().GetName(option.index), ZUN::vString(std::to_string(option.value))});
  }
}

void vShaderOptions::ListOptions(Handle set, vArray<vShaderOptionDesc>& options) {
  for (const vRuntimeShaderOption& option : Registry().GetSet(set)) {
    options.Append({Registry().GetName(option.index), option.value});
  }
}

const char* vShaderOptions::GetCommonOptionString(ECommonShaderOption option) {
  return vShaderOptionRegistry::GetCommonName(GetCommonOptionIndex(option));
}
