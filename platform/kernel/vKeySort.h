#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "kernel/vUInt128.h"

namespace ZUN {

namespace key_sort {

inline constexpr size_t kByteCount = sizeof(vUInt128);
inline constexpr size_t kBytesPerWord = sizeof(uint64_t);
inline constexpr size_t kBitsPerByte = 8;
inline constexpr size_t kByteValues = size_t{1} << kBitsPerByte;
/// Ranges of at most this many entries are sorted by insertion, which is cheaper there than counting.
inline constexpr size_t kMostInserted = 32;

inline uint8_t ByteAt(const vUInt128& key, size_t position) {
  const uint64_t word = position < kBytesPerWord ? key.low : key.high;
  return static_cast<uint8_t>(word >> position % kBytesPerWord * kBitsPerByte);
}

inline bool IsBefore(const vUInt128& a, const vUInt128& b) { return a.high != b.high ? a.high < b.high : a.low < b.low; }

/// Moves each entry back past those of greater keys only, so that ties keep their order.
template <class Entry>
void SortByInsertion(Entry* first, Entry* last) {
  for (Entry* next = first + 1; next < last; ++next) {
    if (!IsBefore(next->key, next[-1].key)) continue;
    Entry moved = std::move(*next);
    Entry* hole = next;
    do {
      *hole = std::move(hole[-1]);
      --hole;
    } while (hole > first && IsBefore(moved.key, hole[-1].key));
    *hole = std::move(moved);
  }
}

/// Sorts `count` entries whose keys agree above `positions[0]`, by the bytes at `positions`, most significant first:
/// one counted pass moves them into `other` split by a byte, and each part goes on to the next byte from there, until
/// a part is small enough to sort by insertion. The sorted entries end in `other` if `isOutInOther`, else in
/// `entries`; the other range is scratch of as many.
template <class Entry>
void SortFromTop(Entry* entries, Entry* other, size_t count, const uint8_t* positions, size_t positionCount,
                 bool isOutInOther) {
  for (; positionCount > 0 && count > kMostInserted; ++positions, --positionCount) {
    std::array<uint32_t, kByteValues> starts{};
    for (size_t i = 0; i < count; ++i) ++starts[ByteAt(entries[i].key, *positions)];
    // A byte in which this part agrees splits nothing.
    if (starts[ByteAt(entries[0].key, *positions)] == count) continue;

    const std::array<uint32_t, kByteValues> sizes = starts;
    uint32_t start = 0;
    for (uint32_t& value : starts) start += std::exchange(value, start);
    for (size_t i = 0; i < count; ++i) other[starts[ByteAt(entries[i].key, *positions)]++] = std::move(entries[i]);

    size_t first = 0;
    for (const uint32_t size : sizes) {
      if (size != 0)
        SortFromTop(other + first, entries + first, size, positions + 1, positionCount - 1, !isOutInOther);
      first += size;
    }
    return;
  }
  Entry* out = entries;
  if (isOutInOther) out = std::move(entries, entries + count, other) - count;
  // Past the last byte that differs, the keys are equal and already in the order they came.
  if (positionCount > 0) SortByInsertion(out, out + count);
}

}  // namespace key_sort

/// Sorts `entries` by their `key`, a `vUInt128`, as a stable sort would: entries of equal keys keep their order. It
/// splits them by a byte of the keys at a time, from the highest of those in which some keys differ, and sorts the
/// small parts that this leaves by insertion, so that its cost grows with the entries and with the bytes that tell
/// them apart, not with comparisons. `scratch` keeps its memory for the next call. False, with the entries as they
/// were, when memory runs out.
template <class Entry>
bool SortByKeyBytes(std::vector<Entry>& entries, std::vector<Entry>& scratch) {
  using namespace key_sort;
  if (entries.empty()) return true;

  vUInt128 differing;
  const vUInt128 first = entries.front().key;
  for (const Entry& entry : entries) differing |= {entry.key.low ^ first.low, entry.key.high ^ first.high};
  std::array<uint8_t, kByteCount> positions{};
  size_t positionCount = 0;
  for (size_t position = kByteCount; position-- > 0;)
    if (ByteAt(differing, position) != 0) positions[positionCount++] = static_cast<uint8_t>(position);

  try {
    scratch.resize(entries.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  SortFromTop(entries.data(), scratch.data(), entries.size(), positions.data(), positionCount, false);
  return true;
}

/// Sorts as SortByKeyBytes does, and remembers the keys it was given and the order it put them in: the same keys in
/// the same order, which a scene that does not change gives frame after frame, are then left where they are, after one
/// pass that compares the keys, and the last order is given instead, so that a caller walks them through it rather
/// than pay for a copy in that order. Each entry's `sequence` must be its place in `entries`. Keeps its memory for the
/// next call.
template <class Entry>
class vRepeatedKeySort {
 public:
  /// What Sort made of the entries: put in order, or left and to be walked through `order`.
  struct Result {
    bool isSorted = false;  ///< False, with the entries as they were, when memory ran out.
    /// Empty where the entries were put in order; else `entries[order[i]]` is the i-th in key order.
    std::span<const uint32_t> order;
    /// With an order: Add was told of every entry, and gave each of the positions from 0 to the count once.
    bool isTold = false;
  };

  static constexpr uint32_t kNoPosition = std::numeric_limits<uint32_t>::max();

  /// Told of each entry's key as it is added, in order, Sort learns whether the keys repeat the last sort's without
  /// reading the entries again. Sort compares the entries themselves when it was not told of as many as it is given.
  /// While the keys repeat, gives where the entry will stand in key order, so that the caller may put what it needs of
  /// the entry there at once; else kNoPosition.
  uint32_t Add(const vUInt128& key) {
    const size_t place = m_addedCount++;
    m_isRepeatSoFar = m_isRepeatSoFar && place < m_keys.size() && m_keys[place] == key;
    return m_isRepeatSoFar ? m_positions[place] : kNoPosition;
  }
  /// The entries told of were dropped unsorted.
  void ForgetAdded() {
    m_addedCount = 0;
    m_isRepeatSoFar = true;
  }
  /// How many entries the last order holds, and so the most positions that Add gives.
  size_t GetRememberedCount() const { return m_keys.size(); }
  /// Whether every key told of since the last sort repeats it, and all of its keys were told.
  bool IsWholeRepeat() const {
    return m_isRepeatSoFar && m_addedCount == m_keys.size() && m_order.size() == m_keys.size();
  }
  /// The last sort's keys, in the order given, and where the one given at `place` went; so too for the keys told of
  /// while they repeat it.
  std::span<const vUInt128> GetKeys() const { return m_keys; }
  uint32_t GetPosition(size_t place) const { return m_positions[place]; }
  /// Where the last sort's entry at each place came from.
  std::span<const uint32_t> GetOrder() const { return m_order; }

  Result Sort(std::vector<Entry>& entries) {
    const bool isTold = m_addedCount == entries.size();
    const bool isRepeat = isTold ? m_isRepeatSoFar && _IsOfLastSize(entries) : _IsRepeat(entries);
    ForgetAdded();
    if (isRepeat) return {true, m_order, isTold};
    const bool isRemembered = _RememberKeys(entries);
    if (!SortByKeyBytes(entries, m_scratch)) {
      m_keys.clear();
      return {};
    }
    if (isRemembered) {
      std::ranges::transform(entries, m_order.begin(), &Entry::sequence);
      for (uint32_t position = 0; position < m_order.size(); ++position) m_positions[m_order[position]] = position;
    }
    return {true, {}};
  }

 private:
  bool _IsOfLastSize(const std::vector<Entry>& entries) const {
    return entries.size() == m_keys.size() && entries.size() == m_order.size();
  }

  bool _IsRepeat(const std::vector<Entry>& entries) const {
    if (!_IsOfLastSize(entries)) return false;
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].key != m_keys[i]) return false;
    return true;
  }

  bool _RememberKeys(const std::vector<Entry>& entries) {
    try {
      m_keys.resize(entries.size());
      m_order.resize(entries.size());
      m_positions.resize(entries.size());
    } catch (const std::bad_alloc&) {
      m_keys.clear();
      return false;
    }
    std::ranges::transform(entries, m_keys.begin(), &Entry::key);
    return true;
  }

  std::vector<Entry> m_scratch;
  std::vector<vUInt128> m_keys;   // those of the last sort, in the order given
  std::vector<uint32_t> m_order;      // where the last sort's entry at each place came from
  std::vector<uint32_t> m_positions;  // the inverse: where the entry given at each place went
  size_t m_addedCount = 0;            // the entries told of since the last sort
  bool m_isRepeatSoFar = true;        // whether their keys are the last sort's first ones
};

}  // namespace ZUN
