#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

/// A run of read-only bytes, cheap to copy: copies share the storage.
class vDataBlob {
 public:
  vDataBlob() = default;
  explicit vDataBlob(std::vector<uint8_t> bytes)
      : m_owner(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))),
        m_data(m_owner->data()),
        m_size(m_owner->size()) {}

  /// Refers to bytes that the caller keeps alive for as long as the blob is used.
  static vDataBlob View(const void* data, size_t size) {
    vDataBlob blob;
    blob.m_data = data;
    blob.m_size = data ? size : 0;
    return blob;
  }

  const void* get() const { return m_data; }
  size_t size() const { return m_size; }
  explicit operator bool() const { return m_size != 0; }

 private:
  std::shared_ptr<const std::vector<uint8_t>> m_owner;
  const void* m_data = nullptr;
  size_t m_size = 0;
};
