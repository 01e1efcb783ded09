#include "passes/vLayerConfig.h"

vLayerConfig::Record* vLayerConfig::AppendRecord() { return records.Emplace(); }

void* vLayerConfig::AllocHeader(vBlob& headers, uint32_t size, uint32_t* offset) {
  const uint32_t start = AlignOffset(headers.Size());
  // Covers the padding and the header: with 10 bytes used, a start of 16 and a size of 8, it
  // appends 14. Growth may move earlier headers, so keep offsets.
  if (!headers.AppendZeroed(start + size - headers.Size())) return nullptr;
  if (offset) *offset = start;
  return headers.Data() + start;
}

bool vLayerConfig::AlignPool(vBlob& pool) {
  constexpr uint8_t kZeros[kAlignment] = {};
  return pool.Append(kZeros, AlignOffset(pool.Size()) - pool.Size());
}
