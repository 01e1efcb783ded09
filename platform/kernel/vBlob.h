#pragma once

#include "kernel/vArray.h"

/// A growable run of raw bytes, with the storage rules of vArray. One thread at a time.
class vBlob {
 public:
  using RelocatableType = vBlob;

  vBlob() = default;
  explicit vBlob(ZUN::vAllocator* allocator) : m_bytes(allocator) {}

  uint32_t Size() const { return m_bytes.Count(); }
  uint32_t Capacity() const { return m_bytes.Capacity(); }
  bool IsEmpty() const { return m_bytes.IsEmpty(); }
  uint8_t* Data() { return m_bytes.Data(); }
  const uint8_t* Data() const { return m_bytes.Data(); }

  /// Reallocates to exactly `capacity` bytes.
  bool Reserve(uint32_t capacity) { return m_bytes.SetCapacity(capacity); }
  /// New bytes are not initialised. A blob without storage answers false to 0.
  bool Resize(uint32_t size) { return m_bytes.ResizeUninitialized(size); }
  /// New bytes are zero, and storage grows to exactly `size`.
  bool ResizeZeroed(uint32_t size) { return m_bytes.Resize(size); }
  /// Appends `size` zero bytes, growing by half when full as Append does, so that a blob built by many appends
  /// costs time in proportion to its size.
  bool AppendZeroed(uint32_t size) {
    const uint64_t grown = uint64_t{Size()} + size;
    return size == 0 || (m_bytes.EnsureCapacity(grown) && m_bytes.Resize(static_cast<uint32_t>(grown)));
  }
  /// Grows by half when full. `bytes` lies outside this blob.
  bool Append(const void* bytes, size_t size) { return m_bytes.AppendRange(static_cast<const uint8_t*>(bytes), size); }
  /// Keeps the storage.
  void Clear() { m_bytes.Clear(); }

  bool operator==(const vBlob&) const = default;

  uint8_t* begin() { return m_bytes.begin(); }
  const uint8_t* begin() const { return m_bytes.begin(); }
  uint8_t* end() { return m_bytes.end(); }
  const uint8_t* end() const { return m_bytes.end(); }

 private:
  vArray<uint8_t> m_bytes;
};
