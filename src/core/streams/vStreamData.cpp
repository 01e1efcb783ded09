/*
 * Holds a CPU copy of stream data and sends it to a vStreamBuffer. An allocation makes everything
 * pending, an upload leaves nothing pending, and a change after that makes the dirty range
 * pending.
 */
#include "core/vStreamData.h"

#include <utility>

#include "kernel/vAllocator.h"

void vStreamData::FreeBytes::operator()(std::byte* bytes) const { ZUN::SceneDataAllocator()->Free(bytes); }

void vStreamData::Allocate(uint64_t size) {
  m_pending = Pending::Everything;
  // The old bytes stay, but all of them will be sent again.
  if (m_copy && size == m_size) return;

  m_copy.reset();
  if (size != 0 && std::in_range<uint32_t>(size)) {
    m_copy.reset(static_cast<std::byte*>(ZUN::SceneDataAllocator()->Allocate(size, alignof(double))));
  }
  m_size = m_copy ? static_cast<uint32_t>(size) : 0;
}

void vStreamData::Clear() {
  Allocate(0);
  m_buffer.Delete();
}

void vStreamData::MarkChanged() {
  if (m_copy && m_pending == Pending::Nothing) m_pending = Pending::DirtyRange;
}

bool vStreamData::Upload(vDirtyRange dirty, const vStreamBuffer::Usage& usage) {
  if (m_pending == Pending::Nothing) return true;
  // vStreamBuffer::Upload takes an empty range as the whole copy.
  if (m_pending == Pending::Everything) dirty = {};
  if (!m_copy || !m_buffer.Upload({m_copy.get(), m_size}, dirty, usage)) return false;

  m_pending = Pending::Nothing;
  if (usage.memory == EMemoryType::Disposable) m_copy.reset();
  return true;
}
