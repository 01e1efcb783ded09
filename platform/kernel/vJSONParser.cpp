#include "kernel/vJSONParser.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "kernel/MurmurHash3.h"
#include "kernel/vFormat.h"
#include "kernel/vLog.h"
#include "kernel/vReadFile.h"

namespace ZUN {
namespace {

template <class T>
std::optional<T> Convert(std::optional<double> number) {
  if (!number) return std::nullopt;
  if constexpr (std::is_integral_v<T>) {
    if (*number < INT32_MIN || *number > UINT32_MAX) return std::nullopt;
    return static_cast<T>(static_cast<int64_t>(*number));
  } else {
    return static_cast<T>(*number);
  }
}

template <class T>
vStatus ReadNumber(const vJSONParser& parser, uint32_t object, std::string_view key, T& value) {
  const std::optional<T> number = Convert<T>(parser.GetNumber(parser.GetValueForKey(object, key)));
  if (number) value = *number;
  return ToStatus(number.has_value());
}

/// Nothing unless the value is an array that holds only numbers of that type.
template <class T>
std::optional<std::vector<T>> GetNumbers(const vJSONParser& parser, uint32_t object, std::string_view key) {
  const uint32_t array = parser.GetValueForKey(object, key);
  if (parser.GetType(array) != vJSONParser::Type::Array) return std::nullopt;
  std::vector<T> numbers;
  for (uint32_t element : parser.GetElements(array)) {
    const std::optional<T> number = Convert<T>(parser.GetNumber(element));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  return numbers;
}

template <class T>
vStatus CopyNumbers(const std::optional<std::vector<T>>& numbers, std::span<T> values, uint32_t* count) {
  if (!numbers) return kStatusFail;
  const size_t written = std::min(numbers->size(), values.size());
  std::copy_n(numbers->begin(), written, values.begin());
  if (count) *count = static_cast<uint32_t>(written);
  return kStatusOk;
}

template <class T>
vStatus PoolNumbers(const std::optional<std::vector<T>>& numbers, vJSONParser::PooledArray& array, vBlob& pool) {
  const uint32_t offset = pool.Size();
  if (!numbers || !pool.Append(numbers->data(), numbers->size() * sizeof(T))) return kStatusFail;
  array = {offset, static_cast<uint32_t>(numbers->size())};
  return kStatusOk;
}

template <class Text>
vStatus AssignString(const vJSONParser& parser, uint32_t object, std::string_view key, Text& text) {
  std::string_view view;
  const vStatus status = parser.ReadString(object, key, view);
  if (Succeeded(status)) text = view;
  return status;
}

/// A line and a column, from 1. Columns count characters, not bytes.
struct TextPlace {
  size_t line = 1;
  size_t column = 1;
};

TextPlace FindPlace(std::string_view text, size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  const size_t lineStart = before.find_last_of('\n') + 1;  // 0 without a line break
  const auto isCharacterStart = [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; };
  return {.line = 1 + static_cast<size_t>(std::ranges::count(before, '\n')),
          .column = 1 + static_cast<size_t>(std::ranges::count_if(before.substr(lineStart), isCharacterStart))};
}

struct ParseFault {
  size_t offset;
  std::string message;
};

/// What a value or a key that JSON does not write, as other languages and hurried hands write them, is in JSON; "" for
/// another mistake. `at` is where the parser stopped, `previous` the last byte before it that is no blank.
std::string DescribeForeignSpelling(std::string_view text, size_t at, size_t previous, rapidjson::ParseErrorCode code) {
  const std::string_view rest = text.substr(at);
  const auto startsWithAny = [&](std::initializer_list<std::string_view> starts) {
    return std::ranges::any_of(starts, [&](std::string_view start) { return rest.starts_with(start); });
  };
  const bool isWord = !rest.empty() && (std::isalpha(static_cast<unsigned char>(rest.front())) || rest.front() == '_');
  switch (code) {
    case rapidjson::kParseErrorValueInvalid:
      if (rest.starts_with('\''))
        return "a text in single quotes, where JSON writes texts in double quotes";
      if (startsWithAny({"NaN", "nan", "Infinity", "inf", "-Infinity", "-inf"}))
        return "a number that is not finite, which JSON does not write";
      if (rest.size() > 1 && rest[0] == '.' && std::isdigit(static_cast<unsigned char>(rest[1])))
        return "a number that starts with its decimal point, where JSON writes a 0 before it";
      if (rest.starts_with('+')) return "a number with a plus sign, which JSON does not write";
      if (startsWithAny({"True", "TRUE", "False", "FALSE", "Null", "NULL", "None"}))
        return "a word that JSON writes in lower case as true, false or null";
      if (isWord) return "a word without double quotes, where JSON writes a text in them";
      return {};
    case rapidjson::kParseErrorNumberMissFraction:
      return "a number that ends with its decimal point, where JSON writes a digit after it";
    case rapidjson::kParseErrorObjectMissName:
      return isWord || rest.starts_with('\'') ? "a key without double quotes, where JSON writes every key in them"
                                               : std::string();
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
      if (previous != std::string_view::npos && text[previous] == '0' &&
          (previous == 0 || !std::isdigit(static_cast<unsigned char>(text[previous - 1]))) && !rest.empty() &&
          (std::isdigit(static_cast<unsigned char>(rest.front())) || rest.front() == 'x' || rest.front() == 'X'))
        return "a number that starts with 0 and goes on, where JSON writes neither leading zeros nor hexadecimal "
               "numbers";
      return {};
    default: return {};
  }
}

/// Where the mistake is made, which is not always where the parser stopped: a comma before a closing bracket is the
/// mistake, not the bracket; and a missing comma is at the end of the value before, which may be lines earlier.
ParseFault LocateFault(std::string_view text, const rapidjson::ParseResult& result) {
  const size_t offset = std::min(result.Offset(), text.size());
  const size_t previous = offset == 0 ? std::string_view::npos : text.find_last_not_of(" \t\r\n", offset - 1);
  const char stop = offset < text.size() ? text[offset] : '\0';
  const bool isClosing = stop == '}' || stop == ']';
  if (isClosing && previous != std::string_view::npos && text[previous] == ',') {
    return {previous, stop == '}' ? "a comma ends the object, where no member follows it; remove the comma"
                                  : "a comma ends the array, where no element follows it; remove the comma"};
  }
  if (text.substr(offset).starts_with("//") || text.substr(offset).starts_with("/*"))
    return {offset, "a comment, which JSON does not have; remove it"};
  if (std::string foreign = DescribeForeignSpelling(text, offset, previous, result.Code()); !foreign.empty()) {
    // A number's mistake is at its start.
    const bool isInNumber = result.Code() == rapidjson::kParseErrorNumberMissFraction ||
                            result.Code() == rapidjson::kParseErrorObjectMissCommaOrCurlyBracket ||
                            result.Code() == rapidjson::kParseErrorArrayMissCommaOrSquareBracket;
    const size_t start = isInNumber ? text.find_last_of(" \t\r\n:,[", offset - 1) + 1 : offset;
    return {start, std::move(foreign)};
  }
  std::string message = rapidjson::GetParseError_En(result.Code());
  switch (result.Code()) {
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
      if (previous != std::string_view::npos) return {previous + 1, std::move(message)};
      break;
    default: break;
  }
  return {offset, std::move(message)};
}

/// No name, path or option of these documents comes near it; a longer text would only be copied into every message
/// that names it.
constexpr size_t kMaxTextLength = 64 << 10;

/// The escape in a text, given where the text ends: the last one before its end is in it, as the text holds one.
ParseFault LocateNul(std::string_view text, size_t end, const std::string& holder) {
  constexpr std::string_view kEscape = "\\u0000";
  const size_t escape = text.substr(0, std::min(end, text.size())).rfind(kEscape);
  return {escape == std::string_view::npos ? end : escape,
          holder +
              " holds an escaped NUL character (\\u0000), which no name or text of this file may hold, as the "
              "text would end there; the document is not read"};
}

/// The start of a text that is too long, given where it ends and how many bytes it holds.
ParseFault LocateLongText(std::string_view text, size_t end, size_t length, const std::string& holder) {
  // Escapes make a text longer in the file than it is, so its opening quote is at least this far back.
  const size_t latest = end >= length + 2 ? end - length - 2 : 0;
  const size_t start = text.substr(0, std::min(end, text.size())).rfind('"', latest);
  return {start == std::string_view::npos ? end : start,
          holder + " has " + std::to_string(length) + " bytes, more than the " + std::to_string(kMaxTextLength) +
              " that a name or text of this file may have; the document is not read"};
}

}  // namespace

/// Turns the reader's events into entries. Neither recurses, so nesting costs no stack.
///
/// Every text of these documents ends up as a C string: a name, a path, an option. A text that holds an escaped NUL
/// would be cut there without a word, so that "Steel\u0000../x" named the effect Steel; such a document is refused
/// instead, where the text is.
class vJSONParser::Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
 public:
  Builder(std::vector<Entry>& entries, const rapidjson::MemoryStream& stream) : m_entries(entries), m_stream(stream) {}

  /// Where a text with a NUL, or a text that is too long, ends, and what holds it; empty when there is none.
  struct RefusedText {
    size_t end = 0;
    std::string holder;
    size_t longLength = 0;  ///< of a text that is too long; 0 for one with a NUL
  };
  const RefusedText& GetRefusedText() const { return m_refusedText; }

  bool Null() { return _AddNumber(Type::Null, 0); }
  bool Bool(bool value) { return _AddNumber(Type::Boolean, value); }
  bool Int(int value) { return Double(value); }
  bool Uint(unsigned value) { return Double(value); }
  bool Int64(int64_t value) { return Double(static_cast<double>(value)); }
  bool Uint64(uint64_t value) { return Double(static_cast<double>(value)); }
  bool Double(double value) { return _AddNumber(Type::Number, value); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (length > kMaxTextLength) return _RefuseLong(_DescribeValue(), length);
    if (std::string_view(text, length).find('\0') != std::string_view::npos) return _RefuseNul(_DescribeValue());
    _Add(Type::String).text.assign(text, length);
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    const auto describe = [&] { return m_parent == kNone ? std::string("a key") : "a key of " + _DescribeEntry(m_parent); };
    if (length > kMaxTextLength) return _RefuseLong(describe(), length);
    if (std::string_view(text, length).find('\0') != std::string_view::npos) return _RefuseNul(describe());
    m_key.assign(text, length);
    return true;
  }
  bool StartObject() { return _Open(Type::Object); }
  bool StartArray() { return _Open(Type::Array); }
  bool EndObject(rapidjson::SizeType) { return _Close(); }
  bool EndArray(rapidjson::SizeType) { return _Close(); }

 private:
  Entry& _Add(Type type) {
    const auto index = static_cast<uint32_t>(m_entries.size());
    if (m_previous != kNone)
      m_entries[m_previous].next = index;
    else if (m_parent != kNone)
      m_entries[m_parent].firstChild = index;
    m_previous = index;
    return m_entries.emplace_back(Entry{.type = type, .parent = m_parent, .key = std::exchange(m_key, {})});
  }

  bool _AddNumber(Type type, double number) {
    _Add(type).number = number;
    return true;
  }

  bool _Open(Type type) {
    _Add(type);
    m_parent = std::exchange(m_previous, kNone);
    return true;
  }

  bool _Close() {
    m_previous = std::exchange(m_parent, m_entries[m_parent].parent);
    return true;
  }

  /// "the value of "Effect"", "an element of "ShaderOptions"", "the document".
  std::string _DescribeValue() const {
    if (m_parent == kNone) return "the document";
    if (m_entries[m_parent].type == Type::Object) return "the value of \"" + m_key + "\"";
    return "an element of " + _DescribeEntry(m_parent);
  }

  std::string _DescribeEntry(uint32_t entry) const {
    const std::string& key = m_entries[entry].key;
    if (!key.empty()) return "\"" + key + "\"";
    return m_entries[entry].parent == kNone ? "the document" : "an unnamed value";
  }

  bool _RefuseNul(std::string holder) {
    m_refusedText = {m_stream.Tell(), std::move(holder)};
    return false;
  }

  bool _RefuseLong(std::string holder, size_t length) {
    m_refusedText = {m_stream.Tell(), std::move(holder), length};
    return false;
  }

  std::vector<Entry>& m_entries;
  const rapidjson::MemoryStream& m_stream;
  RefusedText m_refusedText;
  uint32_t m_parent = kNone;
  uint32_t m_previous = kNone;  // the last child of the parent so far
  std::string m_key;
};

vStatus vJSONParser::ReadFile(const char* path, std::string_view lead) {
  const std::string source = std::string(lead) + (path ? path : "");
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) {
    m_entries.clear();
    LogDefault(kLogWarning, "%s : cannot be read", source.c_str());
    return kStatusFail;
  }
  // Editors on Windows save one. JSON has none, and it is harmless to pass over; a file is told of it, so that the
  // next save can leave it out. `lead` says what fails, and nothing does.
  if (text->starts_with(kUtf8ByteOrderMark)) {
    LogDefault(kLogWarning,
               "%s : the text starts with a UTF-8 byte-order mark, which JSON does not have; it is read without it "
               "(save the file as UTF-8 without one to silence this)",
               path);
  }
  return _Parse(*text, source);
}

vStatus vJSONParser::ReadBuffer(std::string_view text) { return _Parse(text, "JSON text"); }

namespace {

/// "(LINE,COLUMN) : ..." of the first byte that no JSON text holds: a NUL, which the parser would take for the end of
/// the text, or one that is not UTF-8.
std::optional<std::string> DescribeStrayByte(std::string_view text) {
  const size_t nul = text.find('\0');
  const std::optional<size_t> stray = FindNonUtf8(text.substr(0, nul));
  if (nul == std::string_view::npos && !stray) return std::nullopt;
  const size_t at = stray.value_or(nul);
  const TextPlace place = FindPlace(text, at);
  if (!stray)
    return Format("(%zu,%zu) : the text holds a NUL byte, which JSON text does not have; the document is not read",
                  place.line, place.column);
  return Format("(%zu,%zu) : the byte 0x%02X is not UTF-8, as which JSON is read: the file seems saved in another "
                "encoding, such as ISO-8859-1; save it as UTF-8. The document is not read",
                place.line, place.column, static_cast<uint8_t>(text[at]));
}

}  // namespace

vStatus vJSONParser::_Parse(std::string_view text, const std::string& source) {
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());

  m_entries.clear();
  if (const char* encoding = FindWideEncoding(text)) {
    LogDefault(kLogWarning, "%s : the text is %s, where JSON is read as UTF-8; save it as UTF-8", source.c_str(),
               encoding);
    return kStatusFail;
  }
  if (const std::optional<std::string> fault = DescribeStrayByte(text)) {
    LogDefault(kLogWarning, "%s%s", source.c_str(), fault->c_str());
    return kStatusFail;
  }
  rapidjson::MemoryStream stream(text.data(), text.size());
  Builder builder(m_entries, stream);
  const rapidjson::ParseResult result = rapidjson::Reader().Parse<rapidjson::kParseIterativeFlag>(stream, builder);
  if (!result.IsError()) return kStatusOk;

  m_entries.clear();
  const Builder::RefusedText& nul = builder.GetRefusedText();
  const ParseFault fault = nul.holder.empty()   ? LocateFault(text, result)
                           : nul.longLength != 0 ? LocateLongText(text, nul.end, nul.longLength, nul.holder)
                                                 : LocateNul(text, nul.end, nul.holder);
  const TextPlace place = FindPlace(text, fault.offset);
  LogDefault(kLogWarning, "%s(%zu,%zu) : %s", source.c_str(), place.line, place.column, fault.message.c_str());
  return kStatusFail;
}

const vJSONParser::Entry* vJSONParser::_Get(uint32_t entry, Type type) const {
  return entry < m_entries.size() && m_entries[entry].type == type ? &m_entries[entry] : nullptr;
}

vJSONParser::Type vJSONParser::GetType(uint32_t entry) const {
  return entry < m_entries.size() ? m_entries[entry].type : Type::Null;
}

const char* vJSONParser::GetKey(uint32_t entry) const {
  return entry < m_entries.size() ? m_entries[entry].key.c_str() : "";
}

const char* vJSONParser::GetString(uint32_t entry) const {
  const Entry* found = _Get(entry, Type::String);
  return found ? found->text.c_str() : "";
}

std::optional<double> vJSONParser::GetNumber(uint32_t entry) const {
  const Entry* found = _Get(entry, Type::Number);
  return found ? std::optional(found->number) : std::nullopt;
}

bool vJSONParser::CheckItem(uint32_t entry, Type type, std::string_view key) const {
  const Entry* found = _Get(entry, type);
  return found && found->key == key;
}

uint32_t vJSONParser::GetValueForKey(uint32_t object, std::string_view key) const {
  if (object >= m_entries.size()) return kNone;
  // A first member that is itself an object stands for itself, not for its parent.
  const uint32_t parent = m_entries[object].parent;
  if (GetType(object) != Type::Object && GetObjectFirstEntry(parent) == object) object = parent;
  for (uint32_t member : GetMembers(object))
    if (m_entries[member].key == key) return member;
  return kNone;
}

uint32_t vJSONParser::GetObjectFirstEntry(uint32_t object) const {
  const Entry* found = _Get(object, Type::Object);
  return found ? found->firstChild : kNone;
}

uint32_t vJSONParser::GetArrayFirstEntry(uint32_t array) const {
  const Entry* found = _Get(array, Type::Array);
  return found ? found->firstChild : kNone;
}

uint32_t vJSONParser::GetNext(uint32_t entry) const { return entry < m_entries.size() ? m_entries[entry].next : kNone; }

vStatus vJSONParser::ReadString(uint32_t object, std::string_view key, std::string_view& text) const {
  const Entry* found = _Get(GetValueForKey(object, key), Type::String);
  if (found) text = found->text;
  return ToStatus(found != nullptr);
}

vStatus vJSONParser::ReadString(uint32_t object, std::string_view key, vString& text) const {
  return AssignString(*this, object, key, text);
}

vStatus vJSONParser::ReadString(uint32_t object, std::string_view key, std::string& text) const {
  return AssignString(*this, object, key, text);
}

vStatus vJSONParser::ReadString(uint32_t object, std::string_view key, uint32_t& offset, vBlob& pool) const {
  const uint32_t start = pool.Size();
  std::string_view text;
  const bool isRead = Succeeded(ReadString(object, key, text)) && pool.Append(text.data(), text.size() + 1);
  offset = isRead ? start : kNone;
  return ToStatus(isRead);
}

vStatus vJSONParser::ReadStringHash32(uint32_t object, std::string_view key, uint32_t& id) const {
  std::string_view text;
  const vStatus status = ReadString(object, key, text);
  if (Succeeded(status)) id = HashName(text);
  return status;
}

vStatus vJSONParser::ReadStringArray(uint32_t object, std::string_view key, vArray<uint32_t>& offsets,
                                     vBlob& characters) const {
  std::vector<std::string> texts;
  if (Failed(ReadStringArray(object, key, texts))) return kStatusFail;
  for (const std::string& text : texts) {
    const uint32_t offset = characters.Size();
    if (!characters.Append(text.c_str(), text.size() + 1) || !offsets.Append(offset)) return kStatusFail;
  }
  return kStatusOk;
}

vStatus vJSONParser::ReadStringArray(uint32_t object, std::string_view key, std::vector<std::string>& texts) const {
  const uint32_t array = GetValueForKey(object, key);
  for (uint32_t element : GetElements(array))
    if (const Entry* found = _Get(element, Type::String)) texts.push_back(found->text);
  return ToStatus(GetType(array) == Type::Array);
}

vStatus vJSONParser::ReadBoolean(uint32_t object, std::string_view key, bool& value) const {
  const Entry* found = _Get(GetValueForKey(object, key), Type::Boolean);
  if (found) value = found->number != 0;
  return ToStatus(found != nullptr);
}

vStatus vJSONParser::ReadInteger(uint32_t object, std::string_view key, int32_t& value) const {
  return ReadNumber(*this, object, key, value);
}

vStatus vJSONParser::ReadInteger(uint32_t object, std::string_view key, uint32_t& value) const {
  return ReadNumber(*this, object, key, value);
}

vStatus vJSONParser::ReadFloat(uint32_t object, std::string_view key, float& value) const {
  return ReadNumber(*this, object, key, value);
}

vStatus vJSONParser::ReadIntegerArray(uint32_t object, std::string_view key, std::span<uint32_t> values,
                                      uint32_t* count) const {
  return CopyNumbers(GetNumbers<uint32_t>(*this, object, key), values, count);
}

vStatus vJSONParser::ReadFloatArray(uint32_t object, std::string_view key, std::span<float> values,
                                    uint32_t* count) const {
  return CopyNumbers(GetNumbers<float>(*this, object, key), values, count);
}

vStatus vJSONParser::ReadDoubleArray(uint32_t object, std::string_view key, std::span<double> values,
                                     uint32_t* count) const {
  return CopyNumbers(GetNumbers<double>(*this, object, key), values, count);
}

vStatus vJSONParser::ReadIntegerArray(uint32_t object, std::string_view key, PooledArray& array, vBlob& pool) const {
  return PoolNumbers(GetNumbers<uint32_t>(*this, object, key), array, pool);
}

vStatus vJSONParser::ReadFloatArray(uint32_t object, std::string_view key, PooledArray& array, vBlob& pool) const {
  return PoolNumbers(GetNumbers<float>(*this, object, key), array, pool);
}

}  // namespace ZUN
