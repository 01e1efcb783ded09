#pragma once

#include <cstdint>

#include "kernel/vAlign.h"

/// Blocks, arrays and structures of constants are aligned to at least this many bytes.
inline constexpr uint32_t kBlockAlignment = 16;

constexpr uint64_t AlignInBlock(uint64_t offset, uint32_t alignment = kBlockAlignment) {
  return ZUN::AlignUp(offset, alignment);
}
