#pragma once

#include <string>
#include <string_view>

#include "kernel/vExport.h"

namespace ZUN {

class vJSONArray;

/// A JSON object being written. Members keep the order in which they were pushed.
class VRENDER_API vJSONObject {
 public:
  static vJSONObject Create() { return {}; }

  void PushEntry(std::string_view key, std::string_view text);
  /// A number that is not finite is written as null.
  void PushEntry(std::string_view key, double number);
  void PushEntry(std::string_view key, const vJSONObject& object);
  void PushEntry(std::string_view key, const vJSONArray& array);

  std::string Serialize() const { return '{' + m_members + '}'; }

 private:
  void _PushSerialized(std::string_view key, const std::string& value);

  std::string m_members;
};

/// A JSON array of objects being written.
class VRENDER_API vJSONArray {
 public:
  void PushValue(const vJSONObject& object);

  std::string Serialize() const { return '[' + m_elements + ']'; }

 private:
  std::string m_elements;
};

}  // namespace ZUN
