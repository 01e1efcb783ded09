/*
 * Reads typed values out of one JSON object, and copies what must outlive the parser into the
 * layer's pool. The typed reads go through _Find, which checks the type, and _Look, which notes
 * each key that was asked for. GetElements and GetObject give contexts for nested values that
 * share those notes. Once all reads are done, TellUnreadMembers compares the notes with the
 * members present. An empty `where` turns the messages off but leaves the reads as they are.
 */
#include "passes/vPassReadContext.h"

#include <cmath>
#include <cstdarg>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "kernel/vFormat.h"
#include "kernel/vNearName.h"
#include "kernel/vJSONParser.h"
#include "kernel/vLog.h"
#include "passes/description/Reports.h"
#include "passes/description/ResourceNames.h"

using ZUN::vJSONParser;
using JsonType = vJSONParser::Type;

static_assert(kNoPoolOffset == vJSONParser::kNone);

namespace {

constexpr char kRead[] = "vPassSystem::Read";

const char* DescribeType(JsonType type) {
  switch (type) {
    case JsonType::Null: return "null";
    case JsonType::Array: return "an array";
    case JsonType::Object: return "an object";
    case JsonType::String: return "a string";
    case JsonType::Number: return "a number";
    case JsonType::Boolean: return "true or false";
  }
  return "a value";
}

/// What a value of the wrong type costs: the key is read as absent.
constexpr char kIgnored[] = "it is ignored";
// No length exceeds this, so the check for too many numbers cannot fail.
constexpr size_t kAnyCount = SIZE_MAX;

/// What the 32-bit fields take, -1 for all ones included.
bool IsInRange(double number) { return number >= INT32_MIN && number <= UINT32_MAX; }
bool IsInteger(double number) { return IsInRange(number) && number == std::trunc(number); }
// Infinity and NaN fail this comparison as well.
bool IsFloat(double number) { return std::abs(number) <= std::numeric_limits<float>::max(); }

}  // namespace

void* vPassReadContext::_AppendPass(uint32_t headerSize) const {
  uint32_t offset = 0;
  void* header = vLayerConfig::AllocHeader(layer->headers, headerSize, &offset);
  // The record comes after its header, so a header that cannot be had leaves no record behind. The
  // pointer returned leads into the headers' blob: fill it in before another header is appended.
  vLayerConfig::Record* record = header ? layer->AppendRecord() : nullptr;
  if (!record) return nullptr;
  *record = {typeIndex, offset};
  return header;
}

void vPassReadContext::AppendPassWithoutHeader() const {
  // The offset marks a pass that has a type and a place in the order, but no header.
  if (vLayerConfig::Record* record = layer->AppendRecord()) *record = {typeIndex, kNoPoolOffset};
}

const char* vPassReadContext::DescribeValue(const vJSONParser& parser, uint32_t entry) {
  return DescribeType(parser.GetType(entry));
}

void vPassReadContext::Tell(const char* format, ...) const {
  if (where.empty()) return;
  va_list arguments;
  va_start(arguments, format);
  TellListAt(where, format, arguments);
  va_end(arguments);
}

uint32_t vPassReadContext::_Find(const char* key, uint8_t type, const char* expected) const {
  const uint32_t member = _Look(key);
  // An absent key is not a mistake and is passed over in silence. One of the wrong type is told,
  // yet gives the same kNone, so the callers need a single check.
  if (member == vJSONParser::kNone) return member;
  const JsonType found = parser->GetType(member);
  if (found == static_cast<JsonType>(type)) return member;
  Tell("%s : \"%s\" is %s where %s belongs; %s", kRead, key, DescribeType(found), expected, kIgnored);
  return vJSONParser::kNone;
}

void vPassReadContext::_TellUnknownName(const char* key, const char* name, const std::string& instead) const {
  Tell("%s : \"%s\" \"%s\" is not a name it takes; %s", kRead, key, name, instead.c_str());
}

uint32_t vPassReadContext::_Look(const char* key) const {
  const uint32_t member = parser->GetValueForKey(entry, key);
  if (!readMembers) return member;
  // Noted even when the key is absent: TellUnreadMembers compares misspelled keys with what was
  // asked for. The members found are noted by their own index, which tells two members with the
  // same key apart.
  readMembers->askedKeys[entry].emplace(key);
  if (member != vJSONParser::kNone) readMembers->found.insert(member);
  return member;
}

bool vPassReadContext::Has(const char* key) const { return _Look(key) != vJSONParser::kNone; }

bool vPassReadContext::Read(const char* key, bool& value) const {
  return _Find(key, uint8_t(JsonType::Boolean), "true or false") != vJSONParser::kNone &&
         Succeeded(parser->ReadBoolean(entry, key, value));
}

bool vPassReadContext::Read(const char* key, int32_t& value) const {
  uint32_t bits = 0;
  // Goes by way of the unsigned read: -1 arrives as 4294967295 and the cast makes it -1 again. On
  // failure `value` is left alone, so a default set by the caller survives.
  if (!Read(key, bits)) return false;
  value = static_cast<int32_t>(bits);
  return true;
}

bool vPassReadContext::Read(const char* key, uint32_t& value) const {
  const uint32_t member = _Find(key, uint8_t(JsonType::Number), "an integer");
  if (member == vJSONParser::kNone) return false;
  const double number = parser->GetNumber(member).value_or(0);
  // A fraction is told but does not stop the read: 2.5 goes on to ReadInteger, which drops the
  // fraction. The result is whatever that call reports.
  if (!IsInteger(number)) {
    Tell("%s : \"%s\" is %g where a 32-bit integer belongs; %s", kRead, key, number,
         IsInRange(number) ? "its fraction is dropped" : kIgnored);
  }
  return Succeeded(parser->ReadInteger(entry, key, value));
}

bool vPassReadContext::Read(const char* key, float& value) const {
  const uint32_t member = _Find(key, uint8_t(JsonType::Number), "a number");
  if (member == vJSONParser::kNone) return false;
  // Checked before the parser reads it, since a number such as 1e39 is a valid double that no
  // float can hold.
  if (const double number = parser->GetNumber(member).value_or(0); !IsFloat(number)) {
    Tell("%s : \"%s\" is %g, beyond what a float holds; %s", kRead, key, number, kIgnored);
    return false;
  }
  return Succeeded(parser->ReadFloat(entry, key, value));
}

bool vPassReadContext::_CheckNumbers(const char* key, size_t count, size_t minimum, Numbers kind) const {
  const bool areIntegers = kind == Numbers::Integers;
  const auto fits = [&](double number) {
    // Integers must fit 32 bits, floats the range of a float, and for doubles any number will do.
    // A fraction in an integer array passes without a message.
    return kind == Numbers::Integers ? IsInRange(number) : kind == Numbers::Doubles || IsFloat(number);
  };
  const std::string expected =
      count == kAnyCount ? "an array of numbers" : ZUN::Format("an array of %zu numbers", count);
  const uint32_t array = _Find(key, uint8_t(JsonType::Array), expected.c_str());
  if (array == vJSONParser::kNone) return false;
  size_t length = 0;
  for (const uint32_t element : parser->GetElements(array)) {
    // The parser drops the fractions of integers, and refuses an array that holds anything else.
    const std::optional<double> number = parser->GetNumber(element);
    // One bad element rejects the whole array, before the caller's values are touched. Positions
    // in the message count from 1, hence length + 1.
    if (!number || !fits(*number)) {
      Tell("%s : \"%s\" element %zu is %s where %s belongs; the whole array is ignored", kRead, key, length + 1,
           number ? ZUN::Format("%g", *number).c_str() : DescribeType(parser->GetType(element)),
           areIntegers ? "a 32-bit integer"
           : number    ? "a number that a float holds"
                       : "a number");
      return false;
    }
    ++length;
  }
  // A wrong length is told but still accepted. With room for 4 and a minimum of 3, lengths 3 and 4
  // pass in silence; 2 and 5 are told, and the result is true for them too.
  if (where.empty() || (length >= std::min(minimum, count) && length <= count)) return true;
  Tell("%s : \"%s\" holds %zu numbers where %zu belong; %s", kRead, key, length, count,
       length > count ? "the others are left out" : "the missing ones stay as they were");
  return true;
}

bool vPassReadContext::Read(const char* key, std::span<float> values, size_t minimum) const {
  return _CheckNumbers(key, values.size(), minimum, Numbers::Floats) &&
         Succeeded(parser->ReadFloatArray(entry, key, values));
}

bool vPassReadContext::Read(const char* key, std::span<double> values, size_t minimum) const {
  return _CheckNumbers(key, values.size(), minimum, Numbers::Doubles) &&
         Succeeded(parser->ReadDoubleArray(entry, key, values));
}

bool vPassReadContext::Read(const char* key, ZUN::vString& value) const {
  return _Find(key, uint8_t(JsonType::String), "a string") != vJSONParser::kNone &&
         Succeeded(parser->ReadString(entry, key, value));
}

bool vPassReadContext::ReadNameId(const char* key, uint32_t& id) const {
  std::string_view name;
  if (_Find(key, uint8_t(JsonType::String), "a name") == vJSONParser::kNone ||
      Failed(parser->ReadString(entry, key, name)))
    return false;
  // Set only on success, so an id that the caller has preset stays when the key is absent.
  // Remembering the name also lets later messages give its text in place of the bare id.
  id = RememberResourceName(name);
  return true;
}

bool vPassReadContext::Read(const char* key, vPoolString& value) const { return Read(key, value, layer->pool); }

bool vPassReadContext::Read(const char* key, vPoolString& value, vBlob& pool) const {
  // Read into a local first, so that a failure leaves the caller's offset as it was.
  uint32_t offset = 0;
  if (_Find(key, uint8_t(JsonType::String), "a string") == vJSONParser::kNone ||
      Failed(parser->ReadString(entry, key, offset, pool)))
    return false;
  value.offset = offset;
  return true;
}

bool vPassReadContext::ReadStrings(const char* key, std::vector<std::string>& texts) const {
  const uint32_t array = _Find(key, uint8_t(JsonType::Array), "an array of strings");
  if (array == vJSONParser::kNone) return false;
  uint32_t position = 0;
  for (const uint32_t element : parser->GetElements(array)) {
    ++position;
    // An element that is no string is left out and the rest are kept, so the result may be shorter
    // than the array. The texts are added to what the vector already holds.
    if (parser->GetType(element) == JsonType::String)
      texts.emplace_back(parser->GetString(element));
    else if (!where.empty())
      Tell("%s : \"%s\" element %u is %s where a string belongs; it is left out", kRead, key, position,
           DescribeType(parser->GetType(element)));
  }
  return true;
}

bool vPassReadContext::ReadStrings(const char* key, vPoolList& list) const {
  std::vector<std::string> texts;
  if (!ReadStrings(key, texts)) return false;
  // Reset only after the array has been read, so an absent key leaves the caller's list alone.
  list = {};
  for (const std::string& text : texts) {
    const uint32_t offset = layer->pool.Size();
    // The extra byte is the terminator, by which vPassCreationContext::GetStrings finds the next
    // string. Nothing else may be appended to the pool between two strings, as only the first
    // offset is kept: "ab" and "c" take 3 + 2 = 5 bytes with a count of 2.
    if (!layer->pool.Append(text.c_str(), text.size() + 1)) return false;
    if (list.count++ == 0) list.offset = offset;
  }
  return true;
}

bool vPassReadContext::ReadIntegers(const char* key, vPoolList& list) const {
  vJSONParser::PooledArray array;
  if (!_CheckNumbers(key, kAnyCount, 0, Numbers::Integers) ||
      Failed(parser->ReadIntegerArray(entry, key, array, layer->pool)))
    return false;
  // The numbers are already in the pool, and the list only notes where they are. It is assigned
  // after both steps succeed.
  list = {array.offset, array.count};
  return true;
}

bool vPassReadContext::ReadFloats(const char* key, vPoolList& list) const {
  vJSONParser::PooledArray array;
  if (!_CheckNumbers(key, kAnyCount, 0, Numbers::Floats) ||
      Failed(parser->ReadFloatArray(entry, key, array, layer->pool)))
    return false;
  list = {array.offset, array.count};
  return true;
}

std::vector<vPassReadContext> vPassReadContext::GetElements(const char* key) const {
  std::vector<vPassReadContext> elements;
  // For a missing array this is kNone, which is handed to the parser as it is.
  const uint32_t array = _Find(key, uint8_t(JsonType::Array), "an array of objects");
  for (const uint32_t element : parser->GetElements(array)) {
    const uint32_t position = static_cast<uint32_t>(elements.size()) + 1;
    std::string inElement = where.empty() ? where : where + ZUN::Format(", \"%s\" element %u", key, position);
    // An element of another type still gets a context, so the results keep the positions of the
    // array and the numbers in later messages stay right.
    if (parser->GetType(element) != JsonType::Object && !where.empty()) {
      Tell("%s : \"%s\" element %u is %s where an object belongs; it is read as an empty object", kRead, key, position,
           DescribeType(parser->GetType(element)));
      inElement.clear();  // that is all there is to say of it
    }
    elements.push_back({typeIndex, parser, element, layer, std::move(inElement), readMembers});
  }
  return elements;
}

vPassReadContext vPassReadContext::GetObject(const char* key) const {
  vPassReadContext object = *this;
  // When there is no such object the copy's entry is kNone, and the caller gets a context all the
  // same, not an error.
  object.entry = _Find(key, uint8_t(JsonType::Object), "an object");
  if (!where.empty()) object.where += ZUN::Format(", \"%s\"", key);
  return object;
}

void vPassReadContext::TellUnreadMembers(Depth depth) const {
  // Call it after the last read: a key that is read later would be told as unread.
  if (!readMembers || where.empty()) return;
  std::unordered_set<std::string_view> keys;  // a key finds its first member, so a later one with it is never read
  for (const uint32_t member : parser->GetMembers(entry)) {
    const char* key = parser->GetKey(member);
    const bool isRepeated = !keys.insert(key).second;
    // Nothing inside an unread member is looked at, so one unknown key gives one message and not
    // one for each key within it.
    if (!readMembers->found.contains(member)) {
      if (isRepeated) {
        Tell("%s : \"%s\" is given twice, and only the first counts; it is ignored", kRead, key);
      } else {
        const auto asked = readMembers->askedKeys.find(entry);
        const std::string near =
            asked == readMembers->askedKeys.end() ? std::string() : ZUN::DescribeNearName(key, asked->second);
        Tell("%s : \"%s\" is not a key that is read here%s; it is ignored", kRead, key, near.c_str());
      }
      continue;
    }
    // At this depth only the object's own keys are judged, not those of the objects inside it.
    if (depth == Depth::Members) continue;
    vPassReadContext inner = *this;
    inner.entry = member;
    if (parser->GetType(member) == JsonType::Object) {
      inner.where += ZUN::Format(", \"%s\"", key);
      inner.TellUnreadMembers(depth);
    }
    uint32_t position = 0;
    for (const uint32_t element : parser->GetElements(member)) {
      // Counted before other types are skipped, so the number is the element's true position and
      // matches the one GetElements gives.
      ++position;
      if (parser->GetType(element) != JsonType::Object) continue;
      inner.entry = element;
      // Built from the outer place each time; adding to `inner.where` would pile up the elements
      // before this one.
      inner.where = where + ZUN::Format(", \"%s\" element %u", key, position);
      inner.TellUnreadMembers(depth);
    }
  }
}
