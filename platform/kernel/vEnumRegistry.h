#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "kernel/vExport.h"
#include "kernel/vString.h"

namespace ZUN {

/// The names by which JSON files give the values of an enumeration. Names are case-sensitive.
template <class Enum>
using vEnumMap = std::map<std::string, Enum, std::less<>>;

/// Enters every name of `Enum`. An enumeration with names declares its specialisation beside itself:
///   template <> VRENDER_API void ZUN::RegisterEnum(ZUN::vEnumMap<vColorMode::Type>& names);
/// and defines it with AddEnumNames.
template <class Enum>
void RegisterEnum(vEnumMap<Enum>& names);

template <class Enum>
void AddEnumNames(vEnumMap<Enum>& names,
                  std::initializer_list<std::pair<const char*, std::type_identity_t<Enum>>> table) {
  for (const auto& [name, value] : table) names[name] = value;
}

/// Built on first use. Any thread.
template <class Enum>
const vEnumMap<Enum>& GetEnumMap() {
  static const vEnumMap<Enum> s_names = [] {
    vEnumMap<Enum> names;
    RegisterEnum(names);
    return names;
  }();
  return s_names;
}

/// An unknown name gives false and leaves `*value` alone, so a reader keeps its default.
template <class Enum>
bool LookupEnum(const vEnumMap<Enum>& names, std::string_view name, Enum* value) {
  const auto found = names.find(name);
  if (found == names.end()) return false;
  *value = found->second;
  return true;
}

template <class Enum>
bool LookupEnum(std::string_view name, Enum* value) {
  return LookupEnum(GetEnumMap<Enum>(), name, value);
}

/// For a message: the registered name that `name` is but for letter case, as in "Texture" for "texture"; null when
/// there is none.
template <class Enum>
const std::string* FindEnumNameIgnoringCase(std::string_view name) {
  for (const auto& entry : GetEnumMap<Enum>()) {
    if (EqualsIgnoringCase(entry.first, name)) return &entry.first;
  }
  return nullptr;
}

}  // namespace ZUN
