#pragma once

#include <string_view>

#include "effects/vEffectDesc.h"
#include "graphics/vShader.h"

/// The macros of one permutation. Of several with one name, the first counts.
using vShaderDefines = vArray<vShader::Macro>;

/// Evaluates "Name", "!Name", "Name=text" or "Name>number". There are no other operators: a "!" anywhere makes the
/// condition a negation, so "A!=1" and "A>=1" do not mean what they do in C. Effect files may rely on that.
bool EvaluateShaderCondition(std::string_view condition, const vShaderDefines& defines);

/// True when there is no group, or when all conditions of one group hold.
bool EvaluateShaderConditions(const vEffectConditionList& groups, const vShaderDefines& defines);
