#pragma once

#include <type_traits>

#include "effects/xml/ElementRule.h"
#include "kernel/vFormat.h"

/// The actions that the element tables are made of. `Open` is a pointer member of `EffectReadState`.
namespace element_actions {

// A text that cannot be converted leaves the target alone.
inline void Read(const vSAXDefaultBuffer& value, bool& target) { value.GetBoolean(target); }
inline void Read(const vSAXDefaultBuffer& value, uint8_t& target) { value.GetUint8(target); }
inline void Read(const vSAXDefaultBuffer& value, int32_t& target) { value.GetInt32(target); }
inline void Read(const vSAXDefaultBuffer& value, uint32_t& target) { value.GetUint32(target); }
inline void Read(const vSAXDefaultBuffer& value, float& target) { value.GetFloat(target); }
inline void Read(const vSAXDefaultBuffer& value, std::array<float, 4>& target) {
  target = {};
  value.GetFloatArray(target);
}
inline void Read(const vSAXDefaultBuffer& value, ZUN::vString& target) { target = value.GetVString(); }
inline void Read(const vSAXDefaultBuffer& value, vArray<ZUN::vString>& target) {
  for (ZUN::vString& word : value.GetVStringArray()) target.Append(std::move(word));
}

template <class Value>
Value ReadOrZero(const vSAXDefaultBuffer& value) {
  Value result{};
  Read(value, result);
  return result;
}

inline bool Refuse(const ElementEvent&) { return false; }

template <auto Open>
bool Require(const ElementEvent& event) {
  return event.state.*Open != nullptr;
}

/// Appends a default record and opens it. Refused while one is open, which appending could move.
template <class Record>
bool OpenNew(vArray<Record>& list, Record*& open) {
  if (open) return false;
  open = list.Emplace();
  return open != nullptr;
}

/// Opens a new record of one of the description's lists.
template <auto Open, auto List>
bool Begin(const ElementEvent& event) {
  return OpenNew(event.state.desc.*List, event.state.*Open);
}

/// Opens a new record of a list in the open record `Parent`.
template <auto Open, auto Parent, auto List>
bool BeginIn(const ElementEvent& event) {
  auto* const parent = event.state.*Parent;
  return parent && OpenNew(parent->*List, event.state.*Open);
}

template <auto Open>
bool Close(const ElementEvent& event) {
  event.state.*Open = nullptr;
  return true;
}

/// Reads the text into a field of the open record, by the field's type.
template <auto Open, auto Field>
bool Store(const ElementEvent& event) {
  auto* const record = event.state.*Open;
  if (record) Read(event.value, record->*Field);
  return record != nullptr;
}

/// Parses the text as a name of a vocabulary into `target`; a text that is none of its names leaves the target
/// alone, and is told with the name that it nearly is and what the field then holds.
/// A parser of another kind tells its own.
template <const auto& Parse, class Value>
void ParseName(const ElementEvent& event, Value& target) {
  if constexpr (!requires { Parse.DescribeNear(std::string_view()); }) {
    Parse(event.value, &target);
    return;
  } else {
    if (Succeeded(Parse(event.value, &target))) return;
    const std::string_view text = event.value.GetString();
    const char* const kept = Parse.GetName(target);
    event.state.warnings.push_back(
        ZUN::Format("%.*s '%.*s' is none of the names that it takes%s; %s", static_cast<int>(event.element.size()),
                    event.element.data(), static_cast<int>(text.size()), text.data(), Parse.DescribeNear(text).c_str(),
                    *kept ? ZUN::Format("it is %s", kept).c_str() : "it is left out"));
  }
}

/// Reads the text into a field of the open record, as a name of a vocabulary.
template <auto Open, auto Field, const auto& Parse>
bool StoreName(const ElementEvent& event) {
  auto* const record = event.state.*Open;
  if (record) ParseName<Parse>(event, record->*Field);
  return record != nullptr;
}

/// The rule of an element that opens a record, whose NAME and STAGES children fill that record.
template <auto Open>
constexpr ElementRule Record(std::string_view name, ElementRule::Action start, ElementRule::Action end = Close<Open>,
                             ElementRule::Hook hook = ElementRule::Hook::None) {
  using Type = std::remove_pointer_t<std::remove_reference_t<decltype(std::declval<EffectReadState&>().*Open)>>;
  ElementRule rule{.name = name, .start = start, .end = end, .hook = hook};
  rule.nameField = [](EffectReadState& state) -> ZUN::vString* {
    if constexpr (std::is_same_v<Type, vEffectNamePair>) {
      return state.*Open ? &(state.*Open)->first : nullptr;
    } else {
      return state.*Open ? &(state.*Open)->name : nullptr;
    }
  };
  if constexpr (requires(Type record) { record.stageMask; }) {
    rule.stageMaskField = [](EffectReadState& state) { return state.*Open ? &(state.*Open)->stageMask : nullptr; };
  }
  return rule;
}

}  // namespace element_actions
