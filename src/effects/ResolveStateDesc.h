#pragma once

#include <string_view>
#include <vector>

#include "effects/vEffectDesc.h"
#include "graphics/vStatesOverride.h"

/// The group whose name is the longest prefix of `text` that ends at a full stop or at its end, ignoring case.
template <class State>
const vEffectStateGroup<State>* FindLongestStatePrefix(std::string_view text,
                                                      const vArray<vEffectStateGroup<State>>& groups) {
  const vEffectStateGroup<State>* best = nullptr;
  for (const vEffectStateGroup<State>& group : groups) {
    const size_t length = group.name.Length();
    const bool endsAtPart = length == text.size() || (length < text.size() && text[length] == '.');
    if (!endsAtPart || (best && length <= best->name.Length())) continue;
    if (ZUN::EqualsIgnoringCase(text.substr(0, length), group.name)) best = &group;
  }
  return best;
}

/// Builds the state group that a name stands for. Groups are matched ignoring case.
///
/// The name of a group gives a copy of it. "A.B" gives B laid over A, where A is the longest prefix that names a group
/// and B is resolved in the same way; a leading part that names none is dropped. Any other name gives an all-zero
/// state.
template <class State>
vEffectStateGroup<State> ResolveStateDesc(std::string_view name, const vArray<vEffectStateGroup<State>>& groups) {
  using Group = vEffectStateGroup<State>;

  // A loop, because a file decides how many parts a name has.
  Group result{.name = ZUN::vString(name)};
  std::vector<const Group*> parents;
  for (std::string_view rest = name; !rest.empty();) {
    const Group* const group = FindLongestStatePrefix(rest, groups);
    if (group && group->name.Length() == rest.size()) {
      if (rest.size() == name.size()) return *group;
      result.desc = group->desc;
      break;
    }
    const size_t dot = group ? group->name.Length() : rest.find('.');
    if (dot == std::string_view::npos) break;
    if (group) parents.push_back(group);
    rest.remove_prefix(dot + 1);
  }

  using namespace vRasterizerStructs_Override;
  for (auto parent = parents.rbegin(); parent != parents.rend(); ++parent) {
    result.desc = Resolve((*parent)->desc, result.desc, ValueResolveMode::Defined, MaskResolveMode::Merge);
  }
  return result;
}

/// The parts of a dotted state name that `ResolveStateDesc` drops because they name no group, in order.
template <class State>
std::vector<std::string_view> FindUnknownStateParts(std::string_view name,
                                                    const vArray<vEffectStateGroup<State>>& groups) {
  std::vector<std::string_view> unknown;
  for (std::string_view rest = name; !rest.empty();) {
    const vEffectStateGroup<State>* const group = FindLongestStatePrefix(rest, groups);
    if (group && group->name.Length() == rest.size()) break;
    const size_t dot = group ? group->name.Length() : rest.find('.');
    if (!group) unknown.push_back(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return unknown;
}
