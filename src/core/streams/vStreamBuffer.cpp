#include "core/vStreamBuffer.h"

#include <algorithm>

#include "graphics/vGraphicsCore.h"

vStreamBuffer::~vStreamBuffer() { Delete(); }

bool vStreamBuffer::Upload(std::span<const std::byte> data, vDirtyRange dirty, const Usage& usage) {
  const auto size = static_cast<uint32_t>(data.size());
  if (!m_handle) {
    const vBuffer::Desc desc{.size = size, .type = usage.type, .initialData = data.data(), .initialDataSize = size};
    vGraphicsCore::CreateBuffer(nullptr, desc, &m_handle, usage.memory);
  } else if (size != m_size || usage.memory == EMemoryType::Disposable) {
    // Disposable data is always sent whole, and UpdateBuffer would take it over.
    vGraphicsCore::ResizeBuffer(nullptr, m_handle, data.data(), size, usage.memory);
  } else {
    const auto toOffset = [&](uint64_t element) {
      return static_cast<uint32_t>(std::min<uint64_t>(element * usage.elementSize, size));
    };
    const uint32_t begin = dirty.IsEmpty() ? 0 : toOffset(dirty.first);
    const uint32_t end = dirty.IsEmpty() ? size : toOffset(dirty.end);
    if (begin < end) vGraphicsCore::UpdateBuffer(nullptr, m_handle, &data[begin], begin, end - begin, usage.memory);
  }
  m_size = size;
  return static_cast<bool>(m_handle);
}

void vStreamBuffer::Delete() {
  if (m_handle) vGraphicsCore::DeleteBuffer(nullptr, m_handle);
  m_handle = {};
}
