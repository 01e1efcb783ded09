#pragma once

#include <string>
#include <string_view>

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

/// A letter, a digit or an underscore: what GLSL identifiers are made of.
inline bool IsIdentifierCharacter(char character) {
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
         (character >= '0' && character <= '9') || character == '_';
}

/// A name that may be unavailable, as text.
inline std::string_view OrEmpty(const char* name) { return name ? name : ""; }
