#pragma once

#include <span>
#include <string_view>

#include "effects/xml/EffectReadState.h"
#include "host/vSAXDefaultBuffer.h"

// The element set of effect files, as three tables that follow the schemas Techniques, Resources and States.

/// What an action is told about the start or the end of an element.
struct ElementEvent {
  EffectReadState& state;
  const vSAXDefaultBuffer& value;  ///< The element's text; at its end only.
  std::string_view enclosing;
  bool isProtected = false;  ///< Whether it carries protected="1"; at its start only.
  std::string_view element;  ///< The element's own name; at its end only.
};

struct ElementRule {
  /// Returns false to refuse the element.
  using Action = bool (*)(const ElementEvent&);
  /// The elements that the handler's virtual operations take part in.
  enum class Hook { None, Technique, Pass, RayTracingPass, Texture };

  std::string_view name;
  Action start = nullptr;  ///< Null accepts and does nothing.
  Action end = nullptr;
  /// For an element that opens a record: where a NAME and a STAGES child go. They answer null while it is not open.
  ZUN::vString* (*nameField)(EffectReadState&) = nullptr;
  uint32_t* (*stageMaskField)(EffectReadState&) = nullptr;
  Hook hook = Hook::None;
};

std::span<const ElementRule> GetTechniqueRules();
std::span<const ElementRule> GetResourceRules();
std::span<const ElementRule> GetStateRules();

/// Null for a name that is in none of the tables. Case matters.
const ElementRule* FindElementRule(std::string_view name);
