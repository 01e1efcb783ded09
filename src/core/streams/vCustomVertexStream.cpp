/*
 * Describes vertices in buffers that the caller supplies, with a handle, stride and offset for
 * each stream. Nothing is allocated or uploaded here; the recorded bindings come straight from
 * those values.
 */
#include "core/vCustomVertexStream.h"

#include <algorithm>
#include <new>

vCustomVertexStream* vCustomVertexStream::CreateInstance() { return new (std::nothrow) vCustomVertexStream; }

void vCustomVertexStream::AddBufferHandle(uint32_t stream, handletd<vBuffer> buffer) {
  if (stream >= kMaxBindings) return;
  m_sources[stream].buffer = buffer;
  // The count reaches to the highest stream given a buffer: a handle for stream 2 alone makes it
  // 3. A stride or offset does not raise it.
  m_streamCount = std::max(m_streamCount, stream + 1);
}

void vCustomVertexStream::AddStride(uint32_t stream, uint32_t stride) {
  if (stream < kMaxBindings) m_sources[stream].stride = stride;
}

void vCustomVertexStream::AddOffset(uint32_t stream, uint32_t offset) {
  if (stream < kMaxBindings) m_sources[stream].offset = offset;
}

void vCustomVertexStream::Record(vRTMesh::Desc& mesh) const { _RecordSources(m_sources, mesh); }

uint64_t vCustomVertexStream::ComputeBufferSize() const {
  uint64_t size = 0;
  for (uint32_t stream = 0; stream < m_streamCount; ++stream) size += _GetStreamBytes(stream);
  return size;
}

void vCustomVertexStream::_Create(uint32_t count, vVertexDeclaration* declaration) {
  // A null declaration is ignored, and the earlier declaration and count stay.
  if (!declaration) return;
  m_declaration = declaration;
  m_vertexCount = count;
}

void vCustomVertexStream::_Record(vCommandData_Layout& layout, vCommandData_VertexBuffer* bindings,
                                  uint32_t& count) const {
  _RecordSources(m_sources, layout, bindings, count);
}
