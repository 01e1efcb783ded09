#pragma once

#include <cstdint>
#include <new>
#include <span>
#include <type_traits>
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
/// held, so a header's member initialisers are the defaults of its keys.
struct VRENDER_API vPassReadContext {
  uint32_t typeIndex = 0;  ///< set by vPassFactory::ReadPass
  const ZUN::vJSONParser* parser = nullptr;
  uint32_t entry = 0;
  vLayerConfig* layer = nullptr;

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
  bool Read(const char* key, std::span<float> values) const;
  bool Read(const char* key, std::span<double> values) const;
  bool Read(const char* key, ZUN::vString& value) const;
  /// The name of a resource or data source, as its id.
  bool ReadNameId(const char* key, uint32_t& id) const;
  /// By the names of ZUN::RegisterEnum.
  template <class Enum>
  bool ReadEnum(const char* key, Enum& value) const {
    ZUN::vString name;
    return Read(key, name) && ZUN::LookupEnum(name.View(), &value);
  }

  // Into the layer's pool. vPassCreationContext gets them out again.
  bool Read(const char* key, vPoolString& value) const;
  bool ReadStrings(const char* key, vPoolList& list) const;
  bool ReadIntegers(const char* key, vPoolList& list) const;
  bool ReadFloats(const char* key, vPoolList& list) const;

  /// A context for each element of an array; none when the key holds anything else.
  std::vector<vPassReadContext> GetElements(const char* key) const;

 private:
  void* _AppendPass(uint32_t headerSize) const;
};
