#pragma once

#include <cstdint>

#include "kernel/vBlob.h"
#include "kernel/vExport.h"

/// What the recorders share: a count of commands and their bytes. A value type.
class VRENDER_API vCommandStream {
 public:
  vCommandStream() = default;
  explicit vCommandStream(ZUN::vAllocator* allocator) : m_stream(allocator) {}
  /// A copy that finds no room for the commands holds none.
  vCommandStream(const vCommandStream& other);
  vCommandStream& operator=(const vCommandStream& other);
  /// Moving leaves the source empty.
  vCommandStream(vCommandStream&& other) noexcept;
  vCommandStream& operator=(vCommandStream&& other) noexcept;

  uint32_t GetCommandCount() const { return m_commandCount; }
  const vBlob& GetStream() const { return m_stream; }
  /// Forgets the commands and keeps the storage.
  void Empty();

 protected:
  ~vCommandStream() = default;

  /// Writes a command at `position`, where the stream then ends. One that finds no room is dropped, uncounted.
  void Write(uint32_t position, uint32_t opcode, const void* payload, uint32_t payloadSize);

 private:
  uint32_t m_commandCount = 0;
  vBlob m_stream;
};
