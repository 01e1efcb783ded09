#pragma once

#include <type_traits>

#include "effects/xml/ElementRule.h"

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

/// Reads the text into a field of the open record, as a name of a vocabulary.
template <auto Open, auto Field, const auto& Parse>
bool StoreName(const ElementEvent& event) {
  auto* const record = event.state.*Open;
  if (record) Parse(event.value, &(record->*Field));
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
