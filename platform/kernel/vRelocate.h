#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace ZUN {

/// A type whose objects stay valid when their bytes move. Plain data qualifies; a class that never points into
/// itself opts in with `using RelocatableType = TheClass;`, which a derived class does not inherit.
template <class T>
concept vRelocatable = std::is_trivially_copyable_v<T> || std::is_same_v<typename T::RelocatableType, T>;

/// Moves `count` objects into raw slots and leaves the source slots raw. The ranges may overlap.
template <class T>
void Relocate(T* destination, T* source, size_t count) {
  if (count == 0 || destination == source) return;
  if constexpr (vRelocatable<T>) {
    std::memmove(static_cast<void*>(destination), static_cast<const void*>(source), count * sizeof(T));
  } else {
    const bool forwards = destination < source;
    for (size_t step = 0; step < count; ++step) {
      const size_t i = forwards ? step : count - 1 - step;
      ::new (static_cast<void*>(destination + i)) T(std::move(source[i]));
      source[i].~T();
    }
  }
}

}  // namespace ZUN
