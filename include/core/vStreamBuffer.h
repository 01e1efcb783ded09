#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/vDirtyRange.h"
#include "graphics/vBuffer.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"

/// The GPU memory behind one stream of vertices or indices. It belongs to its stream; hosts have no need of it.
///
/// Static and disposable data lies in a range of a large buffer that the streams of the same element size share, so
/// that the draws of many meshes bind one buffer and tell their meshes apart by their first vertex or index. Volatile
/// data, and data too large to share or for which no shared buffer can be made, has a buffer of its own.
class VRENDER_API vStreamBuffer {
 public:
  /// The shared buffers of one back-end.
  struct SharedStorage;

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

  /// Places the data anew with all of `data` if it must: the first time, and when the size changes. Otherwise it
  /// sends the dirty elements that lie inside `data`, or everything if the range is empty. A buffer of its own keeps
  /// its handle; shared data may move. False if the back-end failed.
  bool Upload(std::span<const std::byte> data, vDirtyRange dirty, const Usage& usage);
  void Delete();

  handletd<vBuffer> GetHandle() const { return m_handle; }
  /// Where the data begins in that buffer, in bytes: a multiple of the element size, and 0 in a buffer of its own.
  uint32_t GetOffset() const { return m_offset; }
  /// The offset in elements.
  uint32_t GetFirstElement() const { return m_elementSize != 0 ? m_offset / m_elementSize : 0; }

 private:
  bool _Share(std::span<const std::byte> data, const Usage& usage);
  bool _CreateOwn(std::span<const std::byte> data, const Usage& usage);

  handletd<vBuffer> m_handle{};
  SharedStorage* m_storage = nullptr;            // that handed out the range; null for a buffer of its own
  vBuffer::Type m_type = vBuffer::Type::Vertex;  // of the range
  uint32_t m_offset = 0;
  uint32_t m_size = 0;
  uint32_t m_elementSize = 0;
};
