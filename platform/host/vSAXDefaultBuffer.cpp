/*
 * Holds one element's trimmed text and converts it on demand. SetText must come before the
 * readers, which all work on the stored copy. Lists are consumed word by word through TakeWord,
 * and numbers go through ParseNumber, which uses from_chars and so ignores the locale.
 */
#include "host/vSAXDefaultBuffer.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n";

void SkipWhiteSpace(std::string_view& text) {
  // Text of white space alone gives npos; the clamp then removes everything.
  text.remove_prefix(std::min(text.find_first_not_of(kWhiteSpace), text.size()));
}

/// Removes the first word from `text`, which must not start with white space, and the white space after it.
std::string_view TakeWord(std::string_view& text) {
  const std::string_view word = text.substr(0, text.find_first_of(kWhiteSpace));
  text.remove_prefix(word.size());
  SkipWhiteSpace(text);
  return word;
}

template <class Number>
vStatus ParseNumber(std::string_view word, Number& value) {
  // from_chars does not accept a plus sign, so "+5" is stripped to "5". "+-5" keeps its plus and
  // fails.
  if (word.starts_with('+') && !word.starts_with("+-")) word.remove_prefix(1);
  const char* const end = word.data() + word.size();
  Number parsed{};
  const auto [stop, error] = std::from_chars(word.data(), end, parsed);
  // The whole word must be used and fit the type: "12px" fails, and so does "300" for a uint8_t.
  if (error != std::errc() || stop != end) return kStatusFail;
  value = parsed;
  return kStatusOk;
}

template <class Number>
vStatus ParseNumbers(std::string_view text, std::span<Number> values) {
  for (Number& value : values) {
    // With fewer words than values, the remaining values keep what they had. Words beyond the last
    // value are not looked at.
    if (text.empty()) break;
    if (Failed(ParseNumber(TakeWord(text), value))) return kStatusFail;
  }
  return kStatusOk;
}

}  // namespace

void vSAXDefaultBuffer::SetText(std::string_view text, uint32_t line) {
  SkipWhiteSpace(text);
  // If nothing is left, npos + 1 wraps to 0 and the result is empty.
  m_text = text.substr(0, text.find_last_not_of(kWhiteSpace) + 1);
  m_line = line;
}

ZUN::vString vSAXDefaultBuffer::GetVString() const { return ZUN::vString(m_text.c_str()); }

vArray<ZUN::vString> vSAXDefaultBuffer::GetVStringArray() const {
  vArray<ZUN::vString> words;
  // The stored text is trimmed, which meets TakeWord's demand that no white space comes first.
  for (std::string_view rest = m_text; !rest.empty();) words.Emplace(TakeWord(rest));
  return words;
}

vStatus vSAXDefaultBuffer::GetBoolean(bool& value) const {
  const bool isTrue = m_text == "true" || m_text == "1";
  if (!isTrue && m_text != "false" && m_text != "0") return kStatusFail;
  value = isTrue;
  return kStatusOk;
}

vStatus vSAXDefaultBuffer::GetInt32(int32_t& value) const { return ParseNumber(m_text, value); }
vStatus vSAXDefaultBuffer::GetUint32(uint32_t& value) const { return ParseNumber(m_text, value); }
vStatus vSAXDefaultBuffer::GetUint8(uint8_t& value) const { return ParseNumber(m_text, value); }
vStatus vSAXDefaultBuffer::GetFloat(float& value) const { return ParseNumber(m_text, value); }
vStatus vSAXDefaultBuffer::GetFloatArray(std::span<float> values) const { return ParseNumbers(m_text, values); }
vStatus vSAXDefaultBuffer::GetDoubleArray(std::span<double> values) const { return ParseNumbers(m_text, values); }
