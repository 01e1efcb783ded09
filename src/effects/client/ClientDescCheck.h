#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "effects/vEffectDesc.h"

// Applies the rules of ClientNames.h to every name of a client description that reaches generated GLSL.

namespace client_names {

/// What defines and macros may not be named, beyond the rules that hold for every name.
struct DefineRules {
  /// Words that no define or macro name may hold: the black list, which their names escape otherwise.
  std::span<const std::string> forbiddenWords;
  /// Whether the engine or its options define the name, so that neither a macro nor a client's option other than the
  /// switches that the engine offers may.
  std::function<bool(std::string_view)> isEngineName;
};

/// Takes a message that names the field, the name and the rule.
using Report = std::function<void(const std::string& message)>;

/// The names of a pass's defines, macros, macro contents, streams, sources and states. Reports the first fault.
bool CheckPassNames(const vEffectPass& pass, const DefineRules& rules, const Report& report);

/// The names of the description's techniques and resources, their members and types. Reports the first fault.
bool CheckDeclarationNames(const vEffectDesc& desc, const Report& report);

}  // namespace client_names
