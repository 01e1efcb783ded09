/*
 * Assigns, appends to and resizes the NUL-terminated array behind vString. Text that needs more
 * room, or that is appended, is first built whole by Join, so it may lie in the storage being
 * replaced.
 */
#include "kernel/vString.h"

#include <algorithm>

namespace ZUN {
namespace {

/// `head` and `tail` as one terminated text; empty when there is no room.
vArray<char> Join(vAllocator* allocator, std::string_view head, std::string_view tail) {
  vArray<char> joined(allocator);
  if (joined.EnsureCapacity(head.size() + tail.size() + 1)) {
    joined.AppendRange(head.data(), head.size());
    joined.AppendRange(tail.data(), tail.size());
    joined.Append('\0');
  }
  return joined;
}

char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

vString::vString(const char* text) {
  if (text) *this = text;
}

// In both operations `text` may be a piece of this string.
vString& vString::operator=(std::string_view text) {
  // One place is kept for the NUL: a capacity of 8 takes 7 characters in place, and 8 go to Join.
  // No storage goes there too, even for empty text.
  if (text.size() >= m_characters.Capacity()) {
    m_characters = Join(m_characters.GetAllocator(), text, {});
    return *this;
  }
  // The move comes before the count changes and allows overlap, as `text` may be a later part of
  // this string.
  if (!text.empty()) std::memmove(Data(), text.data(), text.size());
  m_characters.ResizeUninitialized(static_cast<uint32_t>(text.size()) + 1);
  m_characters.Last() = '\0';
  return *this;
}

vString& vString::operator+=(std::string_view text) {
  if (!text.empty()) m_characters = Join(m_characters.GetAllocator(), View(), text);
  return *this;
}

bool vString::Resize(uint32_t count) {
  if (!m_characters.Resize(count)) return false;
  // Shrinking overwrites the last kept character: Resize(3) turns "hello" into "he".
  if (count > 0) m_characters.Last() = '\0';
  return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, ToLower, ToLower);
}

}  // namespace ZUN
