#include "passes/vPassReadContext.h"

#include "kernel/vJSONParser.h"
#include "passes/description/ResourceNames.h"

using ZUN::vJSONParser;

static_assert(kNoPoolOffset == vJSONParser::kNone);

void* vPassReadContext::_AppendPass(uint32_t headerSize) const {
  uint32_t offset = 0;
  void* header = vLayerConfig::AllocHeader(layer->headers, headerSize, &offset);
  vLayerConfig::Record* record = header ? layer->AppendRecord() : nullptr;
  if (!record) return nullptr;
  *record = {typeIndex, offset};
  return header;
}

void vPassReadContext::AppendPassWithoutHeader() const {
  if (vLayerConfig::Record* record = layer->AppendRecord()) *record = {typeIndex, kNoPoolOffset};
}

bool vPassReadContext::Has(const char* key) const { return parser->GetValueForKey(entry, key) != vJSONParser::kNone; }

bool vPassReadContext::Read(const char* key, bool& value) const {
  return Succeeded(parser->ReadBoolean(entry, key, value));
}

bool vPassReadContext::Read(const char* key, int32_t& value) const {
  return Succeeded(parser->ReadInteger(entry, key, value));
}

bool vPassReadContext::Read(const char* key, uint32_t& value) const {
  return Succeeded(parser->ReadInteger(entry, key, value));
}

bool vPassReadContext::Read(const char* key, float& value) const {
  return Succeeded(parser->ReadFloat(entry, key, value));
}

bool vPassReadContext::Read(const char* key, std::span<float> values) const {
  return Succeeded(parser->ReadFloatArray(entry, key, values));
}

bool vPassReadContext::Read(const char* key, std::span<double> values) const {
  return Succeeded(parser->ReadDoubleArray(entry, key, values));
}

bool vPassReadContext::Read(const char* key, ZUN::vString& value) const {
  return Succeeded(parser->ReadString(entry, key, value));
}

bool vPassReadContext::ReadNameId(const char* key, uint32_t& id) const {
  std::string_view name;
  if (Failed(parser->ReadString(entry, key, name))) return false;
  id = RememberResourceName(name);
  return true;
}

bool vPassReadContext::Read(const char* key, vPoolString& value) const {
  uint32_t offset = 0;
  if (Failed(parser->ReadString(entry, key, offset, layer->pool))) return false;
  value.offset = offset;
  return true;
}

bool vPassReadContext::ReadStrings(const char* key, vPoolList& list) const {
  vArray<uint32_t> offsets;
  if (Failed(parser->ReadStringArray(entry, key, offsets, layer->pool))) return false;
  list = offsets.IsEmpty() ? vPoolList{} : vPoolList{offsets[0], offsets.Count()};
  return true;
}

bool vPassReadContext::ReadIntegers(const char* key, vPoolList& list) const {
  vJSONParser::PooledArray array;
  if (Failed(parser->ReadIntegerArray(entry, key, array, layer->pool))) return false;
  list = {array.offset, array.count};
  return true;
}

bool vPassReadContext::ReadFloats(const char* key, vPoolList& list) const {
  vJSONParser::PooledArray array;
  if (Failed(parser->ReadFloatArray(entry, key, array, layer->pool))) return false;
  list = {array.offset, array.count};
  return true;
}

std::vector<vPassReadContext> vPassReadContext::GetElements(const char* key) const {
  std::vector<vPassReadContext> elements;
  for (const uint32_t element : parser->GetElements(entry, key))
    elements.push_back({typeIndex, parser, element, layer});
  return elements;
}
