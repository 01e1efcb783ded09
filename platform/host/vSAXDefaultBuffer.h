#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kernel/vArray.h"
#include "kernel/vExport.h"
#include "kernel/vStatus.h"
#include "kernel/vString.h"

/// The text of one element, without the white space around it, and the typed readers of that text.
///
/// A reader that cannot convert the text fails and leaves its target alone. Numbers are decimal, whatever the locale.
class VRENDER_API vSAXDefaultBuffer {
 public:
  virtual ~vSAXDefaultBuffer() = default;

  virtual void LogMessage(const char* text) const = 0;
  virtual void LogBadValue(const char* text, const char* typeName) const = 0;

  void SetText(std::string_view text, uint32_t line);
  uint32_t GetLine() const { return m_line; }

  const std::string& GetString() const { return m_text; }
  ZUN::vString GetVString() const;
  /// The text's words, split at white space.
  vArray<ZUN::vString> GetVStringArray() const;

  /// Accepts "true", "false", "1" and "0".
  vStatus GetBoolean(bool& value) const;
  vStatus GetInt32(int32_t& value) const;
  vStatus GetUint32(uint32_t& value) const;
  vStatus GetUint8(uint8_t& value) const;
  vStatus GetFloat(float& value) const;
  /// Fills `values` from the front with as many numbers as the text has; fails at the first word that is none.
  vStatus GetFloatArray(std::span<float> values) const;
  vStatus GetDoubleArray(std::span<double> values) const;

 private:
  std::string m_text;
  uint32_t m_line = 0;
};
