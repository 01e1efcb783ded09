/*
 * Tracks which indices were locked and describes the index buffer to draw and ray-tracing
 * commands. Locks widen one dirty range, which Prepare leaves for the derived _Prepare to use and
 * then empties, even on failure.
 */
#include "core/vIndexStream.h"

void* vIndexStream::Lock(uint32_t first, uint32_t count) {
  m_dirty.Widen(first, count);
  return _Lock(first, count);
}

bool vIndexStream::Prepare() {
  const bool prepared = _Prepare();
  m_dirty = {};
  return prepared;
}

void vIndexStream::_SetCountAndFormat(uint32_t count, vIndexFormat::Type format) {
  m_indexCount = count;
  m_indexSize = format == vIndexFormat::UInt16 ? sizeof(uint16_t) : sizeof(uint32_t);
}

void vIndexStream::_RecordBuffer(handletd<vBuffer> buffer, vCommandData_IndexBuffer& indexBuffer) const {
  indexBuffer = {.buffer = buffer, .indexSize = m_indexSize};
}

void vIndexStream::_RecordBuffer(handletd<vBuffer> buffer, vCommandData_RTIndexBuffer& indexBuffer) const {
  indexBuffer.buffer = buffer;
  // In bytes: starting at index 6 with 16-bit indices gives 12.
  indexBuffer.offset = StartIndexOffset() * m_indexSize;
  indexBuffer.indexCount = m_indexCount;
  indexBuffer.is32Bit = m_indexSize != sizeof(uint16_t);
}
