#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

/// The elements [first, end) of a stream that were locked since its last upload.
struct vDirtyRange {
  static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

  uint32_t first = kNone;
  uint32_t end = 0;

  bool IsEmpty() const { return first >= end; }

  void Widen(uint32_t lockedFirst, uint32_t lockedCount) {
    first = std::min(first, lockedFirst);
    end = std::max(end, lockedFirst + std::min(lockedCount, kNone - lockedFirst));
  }
};
