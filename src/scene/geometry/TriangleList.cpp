/*
 * Turns a triangle strip into a triangle list with the same facing. BuildRTTriangleList clamps the
 * range and picks the index width; ToList then writes three indices for each strip position,
 * reading them from a span or from Counting.
 */
#include "scene/geometry/TriangleList.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include "core/vStaticIndexStream.h"

namespace {

/// The indices of a strip that has no index stream.
struct Counting {
  uint32_t count;

  uint32_t size() const { return count; }
  uint32_t operator[](uint32_t i) const { return i; }
};

template <class Index, class Strip>
ZUN::vRefPtr<vIndexStream> ToList(const Strip& strip) {
  constexpr Index kRestart = std::numeric_limits<Index>::max();
  if (strip.size() < 3) return nullptr;
  const uint64_t triangleCount = strip.size() - 2;
  // More than 1431655765 triangles would need an index count beyond 32 bits.
  if (!std::in_range<uint32_t>(3 * triangleCount)) return nullptr;

  ZUN::vRefPtr<vIndexStream> list = vStaticIndexStream::CreateInstance();
  if (!list) return nullptr;
  const auto indexCount = static_cast<uint32_t>(3 * triangleCount);
  list->Create(indexCount, sizeof(Index) == sizeof(uint16_t) ? vIndexFormat::UInt16 : vIndexFormat::UInt32);
  auto* out = static_cast<Index*>(list->Lock(0, indexCount));
  if (!out) return nullptr;

  bool isOdd = false;  // counted from the last restart
  for (uint32_t i = 0; i < triangleCount; ++i) {
    Index triangle[] = {strip[i], strip[i + 1], strip[i + 2]};
    if (isOdd) std::swap(triangle[1], triangle[2]);
    // The strip 0, 1, 2, 3 gives 0, 1, 2 and then 1, 3, 2. A restart at position i clears the
    // flag, so the triangle at i + 1 is not swapped.
    isOdd = strip[i] != kRestart && !isOdd;

    // The length was fixed before the loop, so a triangle across a restart must still fill its
    // three places.
    if (std::ranges::count(triangle, kRestart) != 0) std::ranges::fill(triangle, 0);
    out = std::ranges::copy(triangle, out).out;
  }
  list->Unlock();
  return list;
}

template <class Index>
ZUN::vRefPtr<vIndexStream> ToList(const void* indices, uint32_t first, uint32_t count) {
  return ToList<Index>(std::span(static_cast<const Index*>(indices) + first, count));
}

}  // namespace

ZUN::vRefPtr<vIndexStream> BuildRTTriangleList(vIndexStream* strip, uint32_t first, uint32_t count) {
  if (!strip) return ToList<uint32_t>(Counting{count});

  const std::unique_ptr<vIndexStreamDataReader> reader = strip->GetDataReader();
  const void* indices = reader ? reader->GetDataPtr() : nullptr;
  const uint32_t end = strip->GetIndexCount();
  if (!indices || first >= end) return nullptr;

  // The check above keeps the subtraction from wrapping. With 100 indices and first at 95, a count
  // of 10 becomes 5.
  count = std::min(count, end - first);
  return strip->GetFormatSize() == sizeof(uint16_t) ? ToList<uint16_t>(indices, first, count)
                                                    : ToList<uint32_t>(indices, first, count);
}
