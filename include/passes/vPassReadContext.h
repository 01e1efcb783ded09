#pragma once

#include <cstdint>
#include <new>
#include <set>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kernel/vEnumRegistry.h"
#include "kernel/vString.h"
#include "passes/vLayerConfig.h"

namespace ZUN {
class vJSONParser;
}

/// One JSON object of a pass-system document, and the layer that it is being read into.
///
/// Every `Read` takes a key of that object and returns whether it had a usable value. If not, the output keeps what it
/// held, so a header's member initialisers are the defaults of its keys. A value of the wrong type, or a name that
/// means nothing, is told once with `where`, the key and what is done instead; an absent key is not a fault.
struct VRENDER_API vPassReadContext {
  /// What the reads of one document have looked at: the members found, by entry, and the keys asked of each object, so
  /// that a key that nothing reads can be told with the one it was likely meant to be.
  struct ReadMembers {
    std::unordered_set<uint32_t> found;
    std::unordered_map<uint32_t, std::set<std::string, std::less<>>> askedKeys;  ///< by the object's entry
  };

  uint32_t typeIndex = 0;  ///< set by vPassFactory::ReadPass
  const ZUN::vJSONParser* parser = nullptr;
  uint32_t entry = 0;
  vLayerConfig* layer = nullptr;
  /// Names the object in messages: the document, and the layer and pass or the resource. Without it nothing is told;
  /// the caller tells its own mistakes.
  std::string where;
  /// Shared by the contexts of one document; null when unread keys are not looked for (TellUnreadMembers).
  ReadMembers* readMembers = nullptr;

  /// Appends the pass's record and a default `Header`, which stays in place until the next one. Null without storage.
  template <class Header>
  Header* AppendPass() const {
    static_assert(std::is_trivially_copyable_v<Header> && alignof(Header) <= vLayerConfig::kAlignment);
    void* bytes = _AppendPass(sizeof(Header));
    return bytes ? ::new (bytes) Header : nullptr;
  }
  /// For a pass type that has no keys.
  void AppendPassWithoutHeader() const;

  bool Has(const char* key) const;

  bool Read(const char* key, bool& value) const;
  bool Read(const char* key, int32_t& value) const;
  /// -1 reads as 0xFFFFFFFF.
  bool Read(const char* key, uint32_t& value) const;
  bool Read(const char* key, float& value) const;
  /// An array of as many numbers as `values` holds; one of at least `minimum` numbers is read without a word.
  bool Read(const char* key, std::span<float> values, size_t minimum = SIZE_MAX) const;
  bool Read(const char* key, std::span<double> values, size_t minimum = SIZE_MAX) const;
  bool Read(const char* key, ZUN::vString& value) const;
  /// The name of a resource or data source, as its id.
  bool ReadNameId(const char* key, uint32_t& id) const;
  /// By the names of ZUN::RegisterEnum. `ifUnknown` says what follows from a name that is not one of them, where
  /// more follows than that `value` is kept.
  template <class Enum>
  bool ReadEnum(const char* key, Enum& value, const char* ifUnknown = nullptr) const {
    ZUN::vString name;
    if (!Read(key, name)) return false;
    if (ZUN::LookupEnum(name.View(), &value)) return true;
    const std::string* variant = ZUN::FindEnumNameIgnoringCase<Enum>(name.View());
    _TellUnknownName(key, name.GetString(),
                     (variant ? "names are case-sensitive: \"" + *variant + "\"; " : std::string()) +
                         (ifUnknown ? std::string(ifUnknown) : _Kept(ZUN::GetEnumMap<Enum>(), value)));
    return false;
  }

  // Into the layer's pool. vPassCreationContext gets them out again.
  bool Read(const char* key, vPoolString& value) const;
  /// Into another pool.
  bool Read(const char* key, vPoolString& value, vBlob& pool) const;
  bool ReadStrings(const char* key, vPoolList& list) const;
  bool ReadStrings(const char* key, std::vector<std::string>& texts) const;
  bool ReadIntegers(const char* key, vPoolList& list) const;
  bool ReadFloats(const char* key, vPoolList& list) const;

  /// A context for each element of an array; none when the key holds anything else. An element that is not an object
  /// is told, and reads as an empty one.
  std::vector<vPassReadContext> GetElements(const char* key) const;
  /// The context of an object that a key holds; its `entry` is kNone when there is none.
  vPassReadContext GetObject(const char* key) const;

  /// What messages call the value of an entry: "a string", "an array" and so on.
  static const char* DescribeValue(const ZUN::vJSONParser& parser, uint32_t entry);
  /// Logs a message at the engine's level, and `where` on a line of its own; nothing without `where`.
  void Tell(const char* format, ...) const VRENDER_PRINTF(2, 3);
  enum class Depth { Members, MembersAndWithin };
  /// Tells each member of this object, and with MembersAndWithin of the objects within, that no read has looked at: a
  /// misspelt key, one given twice, or one that is not used here.
  void TellUnreadMembers(Depth depth = Depth::MembersAndWithin) const;

 private:
  void* _AppendPass(uint32_t headerSize) const;
  /// The member's entry when it holds a value of `type`; kNone, told when it is present, otherwise.
  uint32_t _Find(const char* key, uint8_t type, const char* expected) const;
  /// The member of `key`, noting that the key was asked and, where it is there, that it was read.
  uint32_t _Look(const char* key) const;
  /// What an array of numbers is read into, which bounds the numbers.
  enum class Numbers : uint8_t { Integers, Floats, Doubles };
  /// Tells an array of numbers that has the wrong length, or holds something else, and gives whether it is read.
  bool _CheckNumbers(const char* key, size_t count, size_t minimum, Numbers kind) const;
  void _TellUnknownName(const char* key, const char* name, const std::string& instead) const;

  /// What stays in place of an unknown name: the name of `kept`, or that the key is ignored.
  template <class Enum>
  static std::string _Kept(const ZUN::vEnumMap<Enum>& names, Enum kept) {
    for (const auto& [name, value] : names)
      if (value == kept) return "\"" + name + "\" is kept";
    return "it is ignored";
  }
};
