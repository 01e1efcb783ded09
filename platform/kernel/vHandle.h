#pragma once

#include <compare>
#include <cstdint>

/// A 32-bit handle to a back-end object or a registry entry. `Tag` keeps the kinds apart and may be incomplete.
/// 0 is none.
template <class Tag>
struct handletd {
  uint32_t value = 0;

  constexpr handletd() = default;
  explicit constexpr handletd(uint32_t raw) : value(raw) {}

  explicit constexpr operator bool() const { return value != 0; }
  constexpr auto operator<=>(const handletd&) const = default;
};

/// A handle that is the address of its object, and owns nothing.
template <class T>
struct handlep {
  T* value = nullptr;

  constexpr handlep() = default;
  constexpr handlep(T* object) : value(object) {}

  explicit constexpr operator bool() const { return value != nullptr; }
  constexpr T* operator->() const { return value; }
  constexpr T& operator*() const { return *value; }
  constexpr auto operator<=>(const handlep&) const = default;
};
