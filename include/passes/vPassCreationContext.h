#pragma once

#include <bitset>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/vExport.h"
#include "passes/vLayerConfig.h"

class vPassSystemRuntime;
struct vPassHeader;

/// What a pass is created from. Nothing in it outlives the call of `_Create`, except the runtime.
struct VRENDER_API vPassCreationContext {
  using FilterMap = std::map<std::string_view, uint32_t>;

  FilterMap filters;  ///< filter name to bit
  vPassSystemRuntime* runtime = nullptr;
  const vPassHeader* header = nullptr;  ///< null for a pass without one
  const uint8_t* pool = nullptr;
  /// Names the pass in messages: its file, layer, number and name.
  std::string where;
  /// The file of the filters, for messages.
  std::string filtersSource;
  /// False where a document could not be parsed: what it lacks then has been told.
  bool areFiltersParsed = true;
  bool areResourcesParsed = true;

  /// `Header` is the type that the pass's `Read` appended.
  template <class Header>
  const Header* GetHeader() const {
    return static_cast<const Header*>(header);
  }

  /// Logs a message at the engine's level, and `where` on a line of its own.
  void Tell(const char* format, ...) const VRENDER_PRINTF(2, 3);

  const char* GetString(vPoolString string, const char* ifAbsent = "") const;
  std::vector<const char*> GetStrings(vPoolList list) const;
  /// The ids of a list of resource names.
  std::vector<uint32_t> GetNameIds(vPoolList list) const;
  /// Numbers or plain records. They are copied, as the pool does not align numbers.
  template <class T>
  std::vector<T> GetValues(vPoolList list) const {
    std::vector<T> values(list.count);
    if (list.count != 0) std::memcpy(values.data(), pool + list.offset, list.count * sizeof(T));
    return values;
  }
};

/// The bits of a list of filter names. An unknown name is logged and ends the list; the bits before it stay.
VRENDER_API void CombineFilters(const vPassCreationContext& context, std::bitset<64>& mask, vPoolList names);
