#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ZUN {

/// Continues the 32-bit FNV-1a `hash` over the bytes of `values`, which must have no padding. The engine starts its
/// hashes from values of its own, not from the usual offset basis.
template <class T, size_t kExtent>
uint32_t Fnv1a(uint32_t hash, std::span<T, kExtent> values) {
  constexpr uint32_t kPrime = 16777619;
  for (const std::byte byte : std::as_bytes(values)) hash = (hash ^ std::to_integer<uint32_t>(byte)) * kPrime;
  return hash;
}

inline uint32_t Fnv1a(uint32_t hash, uint32_t word) { return Fnv1a(hash, std::span(&word, 1)); }

}  // namespace ZUN
