/*
 * Keeps zero-filled CPU copies of the vertex streams and uploads them as static memory once stream
 * 0 has data.
 */
#include "core/vStaticVertexStream.h"

#include <cstring>
#include <new>

vStaticVertexStream* vStaticVertexStream::CreateInstance() { return new (std::nothrow) vStaticVertexStream; }

uint32_t vStaticVertexStream::GetStreamSize(uint32_t stream) const {
  return stream < kMaxSupportedStream ? m_streams[stream].GetSize() : 0;
}

void vStaticVertexStream::ClearStreamData() {
  for (vStreamData& data : m_streams) data.Clear();
}

void vStaticVertexStream::_Create(uint32_t count, vVertexDeclaration* declaration) {
  if (!declaration) return;
  vBufferedVertexStream::_Create(count, declaration);
  for (vStreamData& data : m_streams) {
    // Allocate keeps the old bytes when the size is unchanged, so they are cleared here; a stream
    // without a copy is skipped.
    if (void* copy = data.GetData()) std::memset(copy, 0, data.GetSize());
  }
}

// Callers lock both streams and unlock once.
void vStaticVertexStream::_Unlock(uint32_t /*stream*/) {
  for (vStreamData& data : m_streams) data.MarkChanged();
}

bool vStaticVertexStream::_Prepare() { return m_streams[0].GetData() && _Upload(EMemoryType::Static); }
