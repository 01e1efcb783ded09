#pragma once

#include <cstdint>

#include "kernel/vArray.h"
#include "kernel/vBlob.h"
#include "kernel/vExport.h"

/// The offset of something that a description does not give.
inline constexpr uint32_t kNoPoolOffset = 0xFFFFFFFF;

/// A NUL-terminated string in a layer's pool.
struct vPoolString {
  uint32_t offset = kNoPoolOffset;

  explicit operator bool() const { return offset != kNoPoolOffset; }
};

/// Consecutive strings, numbers or records in a layer's pool.
struct vPoolList {
  uint32_t offset = kNoPoolOffset;
  uint32_t count = 0;
};

/// The passes of one layer in packed form. Each pass type's `Read` writes a record and a header; its `_Create` reads
/// them back for every runtime made from the description. A plain value.
struct VRENDER_API vLayerConfig {
  /// Of headers, and of whatever in the pool is more than text or numbers.
  static constexpr uint32_t kAlignment = 4;

  struct Record {
    uint32_t typeIndex = 0;     ///< for vPassFactory::CreatePass
    uint32_t headerOffset = 0;  ///< at or past the end of `headers` for a pass without a header
  };

  vArray<Record> records;  ///< in file order
  vBlob headers;
  vBlob pool;  ///< the strings and lists that the headers refer to

  /// Null when storage cannot be had.
  Record* AppendRecord();
  /// Appends `size` zero bytes, aligned; they stay in place until the blob next grows. Null when storage cannot be had.
  static void* AllocHeader(vBlob& headers, uint32_t size, uint32_t* offset = nullptr);
  /// Pads with zeros to a multiple of kAlignment.
  static bool AlignPool(vBlob& pool);

  static constexpr uint32_t AlignOffset(uint32_t offset) { return (offset + kAlignment - 1) & ~(kAlignment - 1); }
};
