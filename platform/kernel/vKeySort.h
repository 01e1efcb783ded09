#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "kernel/vUInt128.h"

namespace ZUN {

/// Sorts `entries` by their `key`, a `vUInt128`, as a stable sort would: entries of equal keys keep their order. It
/// counts a byte of the keys at a time, from the lowest, and passes over the bytes in which all keys agree, so that
/// its cost grows with the entries and with the bytes that differ, not with comparisons. `scratch` is the other half
/// of each pass, and keeps its memory for the next call. False, with the entries as they were, when memory runs out.
template <class Entry>
bool SortByKeyBytes(std::vector<Entry>& entries, std::vector<Entry>& scratch) {
  constexpr size_t kByteCount = sizeof(vUInt128);
  constexpr size_t kBytesPerWord = sizeof(uint64_t);
  constexpr size_t kBitsPerByte = 8;
  constexpr size_t kByteValues = size_t{1} << kBitsPerByte;
  const auto byteAt = [](const vUInt128& key, size_t position) {
    const uint64_t word = position < kBytesPerWord ? key.low : key.high;
    return static_cast<uint8_t>(word >> position % kBytesPerWord * kBitsPerByte);
  };
  if (entries.empty()) return true;

  vUInt128 differing;
  const vUInt128 first = entries.front().key;
  for (const Entry& entry : entries) differing |= {entry.key.low ^ first.low, entry.key.high ^ first.high};
  std::array<uint8_t, kByteCount> positions{};
  size_t positionCount = 0;
  for (size_t position = 0; position < kByteCount; ++position)
    if (byteAt(differing, position) != 0) positions[positionCount++] = static_cast<uint8_t>(position);

  try {
    scratch.resize(entries.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::array<std::array<uint32_t, kByteValues>, kByteCount> counts{};
  for (const Entry& entry : entries)
    for (size_t i = 0; i < positionCount; ++i) ++counts[i][byteAt(entry.key, positions[i])];

  for (size_t i = 0; i < positionCount; ++i) {
    std::array<uint32_t, kByteValues>& starts = counts[i];
    uint32_t start = 0;
    for (uint32_t& count : starts) start += std::exchange(count, start);
    for (const Entry& entry : entries) scratch[starts[byteAt(entry.key, positions[i])]++] = entry;
    entries.swap(scratch);
  }
  return true;
}

}  // namespace ZUN
