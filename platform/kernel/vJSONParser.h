#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/vBlob.h"
#include "kernel/vStatus.h"
#include "kernel/vString.h"

namespace ZUN {

/// A parsed JSON document, whose values are entries reached by index. Members keep their order, duplicates included;
/// a key finds the first. Every operation accepts kNone and an entry of the wrong type, and answers "nothing there".
///
/// A reader is given an object, or its first member, and a key. When the key is absent or its value has another
/// type it fails and leaves its output alone, so a caller presets the default. One thread at a time.
class VRENDER_API vJSONParser {
 public:
  enum class Type : uint8_t { Null, Array, Object, String, Number, Boolean };

  static constexpr uint32_t kRoot = 0;
  static constexpr uint32_t kNone = UINT32_MAX;

  /// A run of values in a pool.
  struct PooledArray {
    uint32_t offset = kNone;
    uint32_t count = 0;
  };

  /// The entries of one array or object, for range-for.
  struct Children {
    const vJSONParser* parser;
    uint32_t entry;

    Children begin() const { return *this; }
    Children end() const { return {parser, kNone}; }
    uint32_t operator*() const { return entry; }
    void operator++() { entry = parser->GetNext(entry); }
    bool operator==(const Children&) const = default;
  };

  /// A document that cannot be read is logged in one message, which starts with `lead` and the path and gives the line
  /// and column, and leaves the parser empty. A UTF-8 byte-order mark is passed over, and told.
  vStatus ReadFile(const char* path, std::string_view lead = {});
  vStatus ReadBuffer(std::string_view text);

  Type GetType(uint32_t entry) const;
  /// The key of an object's member; "" for any other entry.
  const char* GetKey(uint32_t entry) const;
  /// "" for an entry that is not a string.
  const char* GetString(uint32_t entry) const;
  std::optional<double> GetNumber(uint32_t entry) const;
  /// Whether the entry is a member with this key and type.
  bool CheckItem(uint32_t entry, Type type, std::string_view key) const;

  uint32_t GetValueForKey(uint32_t object, std::string_view key) const;
  uint32_t GetObjectFirstEntry(uint32_t object) const;
  uint32_t GetArrayFirstEntry(uint32_t array) const;
  uint32_t GetNext(uint32_t entry) const;
  Children GetMembers(uint32_t object) const { return {this, GetObjectFirstEntry(object)}; }
  Children GetElements(uint32_t array) const { return {this, GetArrayFirstEntry(array)}; }
  Children GetElements(uint32_t object, std::string_view key) const { return GetElements(GetValueForKey(object, key)); }

  /// The view lives as long as the document, and is followed by a NUL.
  vStatus ReadString(uint32_t object, std::string_view key, std::string_view& text) const;
  vStatus ReadString(uint32_t object, std::string_view key, vString& text) const;
  vStatus ReadString(uint32_t object, std::string_view key, std::string& text) const;
  /// Appends the text and its NUL to `pool`. Unlike the other readers, a failure writes kNone to `offset`.
  vStatus ReadString(uint32_t object, std::string_view key, uint32_t& offset, vBlob& pool) const;
  /// The text's name identifier.
  vStatus ReadStringHash32(uint32_t object, std::string_view key, uint32_t& id) const;
  /// Appends each string with its NUL to `characters` and its start to `offsets`. Other elements are passed over.
  vStatus ReadStringArray(uint32_t object, std::string_view key, vArray<uint32_t>& offsets, vBlob& characters) const;
  /// Appends each string.
  vStatus ReadStringArray(uint32_t object, std::string_view key, std::vector<std::string>& texts) const;

  vStatus ReadBoolean(uint32_t object, std::string_view key, bool& value) const;
  /// Both forms take any number from INT32_MIN to UINT32_MAX, drop its fraction and keep its 32 bits: -1 is all ones.
  vStatus ReadInteger(uint32_t object, std::string_view key, int32_t& value) const;
  vStatus ReadInteger(uint32_t object, std::string_view key, uint32_t& value) const;
  vStatus ReadFloat(uint32_t object, std::string_view key, float& value) const;

  /// Reads an array of numbers. A longer one is cut, and a shorter one leaves the remaining values alone;
  /// `count` receives how many were written.
  vStatus ReadIntegerArray(uint32_t object, std::string_view key, std::span<uint32_t> values,
                           uint32_t* count = nullptr) const;
  vStatus ReadFloatArray(uint32_t object, std::string_view key, std::span<float> values,
                         uint32_t* count = nullptr) const;
  vStatus ReadDoubleArray(uint32_t object, std::string_view key, std::span<double> values,
                          uint32_t* count = nullptr) const;
  /// Appends an array of numbers to `pool`, unaligned, as 32-bit values.
  vStatus ReadIntegerArray(uint32_t object, std::string_view key, PooledArray& array, vBlob& pool) const;
  vStatus ReadFloatArray(uint32_t object, std::string_view key, PooledArray& array, vBlob& pool) const;

 private:
  class Builder;

  struct Entry {
    Type type = Type::Null;
    uint32_t parent = kNone;
    uint32_t firstChild = kNone;
    uint32_t next = kNone;
    std::string key;
    std::string text;
    double number = 0;  // 0 or 1 for a boolean
  };

  vStatus _Parse(std::string_view text, const std::string& source);
  /// Null unless the entry exists and has that type.
  const Entry* _Get(uint32_t entry, Type type) const;

  std::vector<Entry> m_entries;
};

/// Reads the members of a JSON file's root object by name.
class VRENDER_API vJSONInputSerializer {
 public:
  vStatus SetSourceFile(const char* path) { return m_parser.ReadFile(path); }
  /// Leaves `value` alone when the member is absent.
  vStatus Exchange(std::string_view key, vString& value) const {
    return m_parser.ReadString(vJSONParser::kRoot, key, value);
  }

 private:
  vJSONParser m_parser;
};

}  // namespace ZUN
