#pragma once

#include <string_view>

#include "kernel/vArray.h"

namespace ZUN {

/// The string of names, paths and keys: an array of characters that includes its terminating NUL.
/// The empty string may or may not hold storage; the two forms read, compare and hash alike. A string that cannot
/// get its storage is empty. One thread at a time.
class VRENDER_API vString {
 public:
  using RelocatableType = vString;

  constexpr vString() = default;
  /// Null gives the empty string.
  vString(const char* text);
  explicit vString(std::string_view text) { *this = text; }

  vString& operator=(const char* text) { return *this = std::string_view(text ? text : ""); }
  vString& operator=(std::string_view text);
  vString& operator+=(std::string_view text);

  /// Never null.
  const char* GetString() const { return m_characters.IsEmpty() ? "" : m_characters.Data(); }
  std::string_view View() const { return {GetString(), Length()}; }
  operator std::string_view() const { return View(); }
  char* Data() { return m_characters.Data(); }

  uint32_t Length() const { return IsEmpty() ? 0 : Count() - 1; }
  /// The stored characters, NUL included.
  uint32_t Count() const { return m_characters.Count(); }
  bool IsEmpty() const { return Count() < 2; }

  /// `count` includes the NUL; new characters are NUL.
  bool Resize(uint32_t count);
  /// Gives the storage back.
  void Clear() { m_characters.SetCapacity(0); }

  bool operator==(const vString& other) const { return View() == other.View(); }
  bool operator==(std::string_view other) const { return View() == other; }
  bool operator==(const char* other) const { return View() == (other ? other : ""); }
  auto operator<=>(const vString& other) const { return View() <=> other.View(); }

 private:
  vArray<char> m_characters;
};

/// Compares ASCII letters without regard to case.
VRENDER_API bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace ZUN
