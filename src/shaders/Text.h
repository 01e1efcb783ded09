#pragma once

#include <string>
#include <string_view>

#include "kernel/vIdentifiers.h"

/// Appends pieces of text: anything that converts to a string view.
template <class... Pieces>
void AppendText(std::string& text, const Pieces&... pieces) {
  (text.append(std::string_view(pieces)), ...);
}

template <class... Pieces>
std::string JoinText(const Pieces&... pieces) {
  std::string text;
  AppendText(text, pieces...);
  return text;
}

using ZUN::IsIdentifierCharacter;

/// A name that may be unavailable, as text.
inline std::string_view OrEmpty(const char* name) { return name ? name : ""; }
