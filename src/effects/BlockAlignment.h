#pragma once

#include <cstdint>

/// Blocks, arrays and structures of constants are aligned to at least this many bytes.
inline constexpr uint32_t kBlockAlignment = 16;

constexpr uint64_t AlignInBlock(uint64_t offset, uint32_t alignment = kBlockAlignment) {
  return (offset + alignment - 1) / alignment * alignment;
}
