#pragma once

#include <cassert>
#include <cstdint>
#include <initializer_list>

#include "kernel/vAllocator.h"
#include "kernel/vRelocate.h"

/// The engine's growable array. It never throws and never logs: an operation that cannot get its storage returns
/// false and leaves the array as it was, and a copy that cannot get it is empty. Storage stays below 4 GiB.
/// Positions are element pointers. One thread at a time.
template <class T>
class vArray {
 public:
  using RelocatableType = vArray;
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  constexpr vArray() = default;
  /// Null stands for the default allocator.
  explicit vArray(ZUN::vAllocator* allocator) : m_allocator(allocator) {}
  vArray(std::initializer_list<T> values) { _CopyFrom(values.begin(), static_cast<uint32_t>(values.size())); }
  vArray(const vArray& other) : m_allocator(other.m_allocator ? other.m_allocator->ForCopies() : nullptr) {
    _CopyFrom(other.m_data, other.m_count);
  }
  vArray(vArray&& other) noexcept : m_allocator(other.m_allocator) { _TakeStorage(other); }
  ~vArray() { _FreeStorage(); }

  /// Keeps this array's allocator, and its storage if that is at most twice what is needed.
  vArray& operator=(const vArray& other);
  vArray& operator=(vArray&& other) noexcept;

  uint32_t Count() const { return m_count; }
  uint32_t Capacity() const { return m_capacity; }
  bool IsEmpty() const { return m_count == 0; }
  ZUN::vAllocator* GetAllocator() const { return m_allocator; }

  T* Data() { return m_data; }
  const T* Data() const { return m_data; }
  T* End() { return m_data + m_count; }
  const T* End() const { return m_data + m_count; }
  T& operator[](size_t index) { return assert(index < m_count), m_data[index]; }
  const T& operator[](size_t index) const { return assert(index < m_count), m_data[index]; }
  T& Last() { return (*this)[m_count - 1]; }
  const T& Last() const { return (*this)[m_count - 1]; }

  /// The first element equal to `value`, or null.
  template <class Value>
  const T* Find(const Value& value) const;
  template <class Value>
  T* Find(const Value& value) {
    return const_cast<T*>(std::as_const(*this).Find(value));
  }
  template <class Value>
  bool Contains(const Value& value) const {
    return Find(value) != nullptr;
  }

  /// A full array grows by half. What is appended or inserted singly may be an element of this array.
  bool Append(const T& value) { return Emplace(value) != nullptr; }
  bool Append(T&& value) { return Emplace(std::move(value)) != nullptr; }
  /// Appends an element made from the arguments, and returns it or null.
  template <class... Arguments>
  T* Emplace(Arguments&&... arguments);
  bool Insert(const T* position, const T& value) { return Insert(position, T(value)); }
  bool Insert(const T* position, T&& value);
  /// Inserts copies of [first, last), which lies outside this array; with a null `first`, default elements.
  /// An array without storage answers false to an empty range.
  bool InsertRange(const T* position, const T* first, const T* last);
  bool AppendRange(const T* first, size_t count) { return count == 0 || InsertRange(End(), first, first + count); }

  /// New elements are value-initialised, and storage grows to exactly `count`.
  /// An array without storage answers false to 0.
  bool Resize(uint32_t count);
  /// Resize for plain elements, which leaves the new ones as they come.
  bool ResizeUninitialized(uint32_t count);
  /// Reallocates to exactly `capacity` slots, destroying the elements that no longer fit.
  bool SetCapacity(uint32_t capacity);
  /// Makes room for `count` elements in all, growing as appending does.
  bool EnsureCapacity(uint64_t count) { return count <= m_capacity || SetCapacity(_GrownCapacity(count)); }

  /// Keeps the order of the others.
  void Remove(const T* element);
  /// The last element takes the place of the removed one.
  void RemoveSwap(const T* element);
  void RemoveLast() { _Truncate(m_count - 1); }
  /// Destroys the elements and keeps the storage.
  void Clear() { _Truncate(0); }

  bool operator==(const vArray& other) const;

  // For range-for, std::span and the standard algorithms.
  T* begin() { return m_data; }
  const T* begin() const { return m_data; }
  T* end() { return End(); }
  const T* end() const { return End(); }

 private:
  static constexpr uint64_t _MaxCount() { return UINT32_MAX / sizeof(T); }
  static void _DestroyRange(T* first, T* last) {
    for (; first != last; ++first) first->~T();
  }
  static void _CopyConstructRange(T* destination, const T* first, const T* last);
  static void _FillConstructRange(T* first, T* last) {
    for (; first != last; ++first) ::new (static_cast<void*>(first)) T();
  }

  ZUN::vAllocator* _Allocator() const { return m_allocator ? m_allocator : ZUN::DefaultAllocator(); }
  T* _Allocate(uint64_t capacity) const;
  /// A need beyond what can be stored gives a capacity that _Allocate refuses.
  uint32_t _GrownCapacity(uint64_t needed) const;
  /// Leaves `size` raw slots at `index`, counted as elements.
  bool _OpenGap(uint32_t index, uint64_t size);
  /// Moves the elements to `block`, leaving `gap` raw slots at `index`, and frees the old storage.
  void _MoveTo(T* block, uint32_t capacity, uint32_t index, uint32_t gap);
  template <class... Arguments>
  [[gnu::noinline]] T* _GrowAndEmplace(Arguments&&... arguments);
  void _CopyFrom(const T* first, uint32_t count);
  void _TakeStorage(vArray& other);
  void _Truncate(uint32_t count);
  void _FreeStorage();

  ZUN::vAllocator* m_allocator = nullptr;
  T* m_data = nullptr;
  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
};

#include "kernel/vArray.inl"
