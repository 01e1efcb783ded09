/*
 * Finds an element's rule by name in one index over the three tables, built on the first call; a
 * repeated name keeps its first rule.
 */
#include "effects/xml/ElementRule.h"

#include <unordered_map>

const ElementRule* FindElementRule(std::string_view name) {
  static const auto s_rules = [] {
    std::unordered_map<std::string_view, const ElementRule*> rules;
    for (const auto table : {GetTechniqueRules(), GetResourceRules(), GetStateRules()}) {
      for (const ElementRule& rule : table) rules.emplace(rule.name, &rule);
    }
    return rules;
  }();
  const auto found = s_rules.find(name);
  return found == s_rules.end() ? nullptr : found->second;
}
