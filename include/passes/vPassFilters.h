#pragma once

#include <cstdint>

#include "kernel/vArray.h"
#include "kernel/vBlob.h"

/// The names of the object categories that passes select by. Filter i is bit i of a node's filter mask. A plain value.
struct vPassFilters {
  /// Filters past this many keep their names but have no bit.
  static constexpr uint32_t kMaxCount = 64;

  vArray<uint32_t> offsets;  ///< where each name starts in `names`
  vBlob names;               ///< NUL-terminated

  uint32_t Count() const { return offsets.Count(); }

  /// Null when there is no such filter.
  const char* GetName(uint32_t index) const {
    if (index >= Count() || offsets[index] >= names.Size()) return nullptr;
    return reinterpret_cast<const char*>(names.Data() + offsets[index]);
  }
};
