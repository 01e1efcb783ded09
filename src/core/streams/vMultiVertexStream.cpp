/*
 * Marks vertex streams changed one by one and uploads them as static memory, once each stream the
 * declaration uses has data.
 */
#include "core/vMultiVertexStream.h"

#include <algorithm>
#include <new>

vMultiVertexStream* vMultiVertexStream::CreateInstance() { return new (std::nothrow) vMultiVertexStream; }

void vMultiVertexStream::_Unlock(uint32_t stream) {
  if (stream < kMaxBindings) m_streams[stream].MarkChanged();
}

bool vMultiVertexStream::_Prepare() {
  // No declaration gives zero streams, so the loop refuses nothing.
  const uint32_t streamCount = m_declaration ? std::min(m_declaration->GetStreamCount(), kMaxBindings) : 0;
  for (uint32_t stream = 0; stream < streamCount; ++stream) {
    if (!m_streams[stream].GetData()) return false;
  }
  return _Upload(EMemoryType::Static);
}
