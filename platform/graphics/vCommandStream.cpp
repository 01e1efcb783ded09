/*
 * Keeps a command count in step with a byte blob through copies, moves and clearing. Derived
 * recorders add commands through Write, which raises the count only after the blob has grown to
 * fit.
 */
#include "graphics/vCommandStream.h"

#include <cstring>
#include <utility>

vCommandStream::vCommandStream(const vCommandStream& other) : m_stream(other.m_stream) {
  // The blob's copy reports no failure here, so a size that differs from the source's reveals it,
  // and the count falls to 0.
  m_commandCount = m_stream.Size() == other.m_stream.Size() ? other.m_commandCount : 0;
}

vCommandStream& vCommandStream::operator=(const vCommandStream& other) {
  if (this != &other) {
    m_stream = other.m_stream;
    m_commandCount = m_stream.Size() == other.m_stream.Size() ? other.m_commandCount : 0;
  }
  return *this;
}

// An integer keeps its value when moved from, so the source's count is zeroed explicitly.
vCommandStream::vCommandStream(vCommandStream&& other) noexcept
    : m_commandCount(std::exchange(other.m_commandCount, 0)), m_stream(std::move(other.m_stream)) {}

vCommandStream& vCommandStream::operator=(vCommandStream&& other) noexcept {
  if (this != &other) {
    m_commandCount = std::exchange(other.m_commandCount, 0);
    m_stream = std::move(other.m_stream);
  }
  return *this;
}

void vCommandStream::Empty() {
  m_commandCount = 0;
  m_stream.Clear();
}

void vCommandStream::Write(uint32_t position, uint32_t opcode, const void* payload, uint32_t payloadSize) {
  const uint32_t end = position + sizeof opcode + payloadSize;
  if (end < position || !m_stream.Resize(end)) return;
  std::memcpy(m_stream.Data() + position, &opcode, sizeof opcode);
  std::memcpy(m_stream.Data() + position + sizeof opcode, payload, payloadSize);
  ++m_commandCount;
}
