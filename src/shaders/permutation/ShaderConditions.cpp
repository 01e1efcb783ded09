/*
 * Decides whether a declaration belongs to a permutation by testing its condition strings against
 * the macros, where groups are alternatives and a group needs all its conditions.
 */
#include "shaders/permutation/ShaderConditions.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "effects/FindByName.h"

namespace {

/// The number that the text starts with, or 0.
long long ReadNumber(std::string_view text) { return std::strtoll(std::string(text).c_str(), nullptr, 10); }

}  // namespace

bool EvaluateShaderCondition(std::string_view condition, const vShaderDefines& defines) {
  constexpr size_t kAbsent = std::string_view::npos;
  if (condition.find('!') != kAbsent) return !FindByName(defines, condition.substr(1));

  size_t position = condition.rfind('=');
  if (position == kAbsent) position = condition.rfind('>');
  const vShader::Macro* define = FindByName(defines, condition.substr(0, position));
  if (!define) return false;
  if (position == kAbsent) return true;

  const std::string_view operand = condition.substr(position + 1);
  // With nothing after the operator, "Name=" and "Name>" only ask whether the macro is defined.
  if (operand.empty()) return true;
  // "=" compares text, so 01 does not equal 1; ">" compares numbers, and a value that starts with
  // no number counts as 0.
  return condition[position] == '=' ? define->value == operand : ReadNumber(define->value) > ReadNumber(operand);
}

bool EvaluateShaderConditions(const vEffectConditionList& groups, const vShaderDefines& defines) {
  const auto holds = [&](const ZUN::vString& condition) { return EvaluateShaderCondition(condition, defines); };
  return groups.IsEmpty() ||
         std::ranges::any_of(groups, [&](const auto& group) { return std::ranges::all_of(group, holds); });
}
