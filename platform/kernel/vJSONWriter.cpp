#include "kernel/vJSONWriter.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>

namespace ZUN {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

std::string SerializeText(std::string_view text) {
  rapidjson::StringBuffer buffer;
  Writer(buffer).String(text.empty() ? "" : text.data(), static_cast<rapidjson::SizeType>(text.size()));
  return buffer.GetString();
}

std::string SerializeNumber(double number) {
  if (!std::isfinite(number)) return "null";
  rapidjson::StringBuffer buffer;
  Writer(buffer).Double(number);
  return buffer.GetString();
}

void AppendItem(std::string& list, const std::string& item) {
  if (!list.empty()) list += ',';
  list += item;
}

}  // namespace

void vJSONObject::PushEntry(std::string_view key, std::string_view text) { _PushSerialized(key, SerializeText(text)); }

void vJSONObject::PushEntry(std::string_view key, double number) { _PushSerialized(key, SerializeNumber(number)); }

void vJSONObject::PushEntry(std::string_view key, const vJSONObject& object) {
  _PushSerialized(key, object.Serialize());
}

void vJSONObject::PushEntry(std::string_view key, const vJSONArray& array) { _PushSerialized(key, array.Serialize()); }

void vJSONObject::_PushSerialized(std::string_view key, const std::string& value) {
  AppendItem(m_members, SerializeText(key) + ':' + value);
}

void vJSONArray::PushValue(const vJSONObject& object) { AppendItem(m_elements, object.Serialize()); }

}  // namespace ZUN
