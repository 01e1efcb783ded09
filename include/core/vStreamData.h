#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/vStreamBuffer.h"
#include "kernel/vExport.h"

/// The CPU copy of one stream of vertices or indices, with the GPU buffer that mirrors it. It belongs to its stream;
/// hosts have no need of it.
class VRENDER_API vStreamData {
 public:
  /// Keeps the copy if it has that size already. Holds none for 0 bytes, for 4 GiB or more, or without memory.
  /// The next upload sends everything.
  void Allocate(uint64_t size);
  /// Frees the copy and the GPU buffer.
  void Clear();

  /// Null without a copy or past its end.
  void* GetData(uint64_t offset = 0) const { return m_copy && offset < m_size ? m_copy.get() + offset : nullptr; }
  void MarkChanged();

  /// Sends what has changed. False unless the GPU buffer is up to date afterwards. Disposable memory gives up its
  /// copy once it is.
  bool Upload(vDirtyRange dirty, const vStreamBuffer::Usage& usage);

  uint32_t GetSize() const { return m_size; }
  uint32_t GetCopySize() const { return m_copy ? m_size : 0; }
  handletd<vBuffer> GetBuffer() const { return m_buffer.GetHandle(); }
  /// Where the data lies in that buffer, in bytes and in elements.
  uint32_t GetBufferOffset() const { return m_buffer.GetOffset(); }
  uint32_t GetFirstElement() const { return m_buffer.GetFirstElement(); }

 private:
  enum class Pending : uint8_t { Nothing, DirtyRange, Everything };

  struct VRENDER_API FreeBytes {
    void operator()(std::byte* bytes) const;
  };

  std::unique_ptr<std::byte, FreeBytes> m_copy;
  vStreamBuffer m_buffer;
  uint32_t m_size = 0;
  Pending m_pending = Pending::Everything;
};
