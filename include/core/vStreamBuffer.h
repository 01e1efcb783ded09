#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/vDirtyRange.h"
#include "graphics/vBuffer.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"

/// The GPU buffer behind one stream of vertices or indices. It belongs to its stream; hosts have no need of it.
class VRENDER_API vStreamBuffer {
 public:
  /// How a stream uploads its elements.
  struct Usage {
    vBuffer::Type type;
    EMemoryType memory;
    uint32_t elementSize;
  };

  vStreamBuffer() = default;
  ~vStreamBuffer();

  vStreamBuffer(const vStreamBuffer&) = delete;
  vStreamBuffer& operator=(const vStreamBuffer&) = delete;

  /// Creates or resizes the buffer with all of `data` if it must. Otherwise it sends the dirty elements that lie inside
  /// `data`, or everything if the range is empty. The handle stays the same. False if the back-end failed.
  bool Upload(std::span<const std::byte> data, vDirtyRange dirty, const Usage& usage);
  void Delete();

  handletd<vBuffer> GetHandle() const { return m_handle; }

 private:
  handletd<vBuffer> m_handle{};
  uint32_t m_size = 0;
};
