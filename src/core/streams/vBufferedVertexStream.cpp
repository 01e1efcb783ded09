/*
 * Holds the vertices of each stream in a vStreamData, which is allocated by _Create, written
 * through _Lock and sent to the GPU by _Upload. For drawing, the place of the data in its buffer
 * is given in one of two ways, depending on the number of streams in the declaration.
 */
#include "core/vBufferedVertexStream.h"

template <uint32_t kStreams>
void vBufferedVertexStream<kStreams>::Record(vRTMesh::Desc& mesh) const {
  _RecordSources(_GetSources(true), mesh);
}

template <uint32_t kStreams>
uint64_t vBufferedVertexStream<kStreams>::ComputeBufferSize() const {
  uint64_t size = 0;
  for (const vStreamData& data : m_streams) size += data.GetSize();
  return size;
}

template <uint32_t kStreams>
void vBufferedVertexStream<kStreams>::_Create(uint32_t count, vVertexDeclaration* declaration) {
  if (!declaration) return;
  m_declaration = declaration;
  m_vertexCount = count;
  for (uint32_t stream = 0; stream < kStreams; ++stream) m_streams[stream].Allocate(_GetStreamBytes(stream));
}

template <uint32_t kStreams>
void* vBufferedVertexStream<kStreams>::_Lock(uint32_t first, uint32_t /*count*/, uint32_t stream) {
  // Vertex 100 of a stream with a stride of 32 lies at byte 3200. The product is taken in 64 bits
  // so that it cannot wrap.
  return stream < kStreams ? m_streams[stream].GetData(uint64_t{first} * _GetVertexSize(stream)) : nullptr;
}

template <uint32_t kStreams>
void vBufferedVertexStream<kStreams>::_Record(vCommandData_Layout& layout, vCommandData_VertexBuffer* bindings,
                                              uint32_t& count) const {
  // With one stream the binding offset is 0 and _StartVertexOffset carries the position, so draws
  // from a shared buffer can keep the same binding. With several, each binding has its own offset
  // and the start vertex is 0. Both must test the same condition, or the offset would count twice
  // or not at all.
  _RecordSources(_GetSources(!_HasOneStream()), layout, bindings, count);
}

template <uint32_t kStreams>
uint64_t vBufferedVertexStream<kStreams>::_GetSizeInBytes() const {
  uint64_t size = 0;
  for (const vStreamData& data : m_streams) size += data.GetCopySize();
  return size;
}

template <uint32_t kStreams>
bool vBufferedVertexStream<kStreams>::_Upload(EMemoryType memory) {
  bool uploaded = true;
  for (uint32_t stream = 0; stream < kStreams; ++stream) {
    if (_GetStreamBytes(stream) == 0) continue;
    // A failure does not end the loop: the remaining streams are still uploaded, and the result is
    // false.
    uploaded &= m_streams[stream].Upload(m_dirty, {vBuffer::Type::Vertex, memory, _GetVertexSize(stream)});
  }
  return uploaded;
}

template <uint32_t kStreams>
uint32_t vBufferedVertexStream<kStreams>::_StartVertexOffset() const {
  return _HasOneStream() ? m_streams[0].GetFirstElement() : 0;
}

template <uint32_t kStreams>
auto vBufferedVertexStream<kStreams>::_GetSources(bool withOffsets) const -> std::array<Source, kStreams> {
  std::array<Source, kStreams> sources;
  for (uint32_t stream = 0; stream < kStreams; ++stream) {
    const vStreamData& data = m_streams[stream];
    sources[stream] = {.buffer = data.GetBuffer(),
                       .offset = withOffsets ? data.GetBufferOffset() : 0,
                       .stride = _GetVertexSize(stream)};
  }
  return sources;
}

template <uint32_t kStreams>
bool vBufferedVertexStream<kStreams>::_HasOneStream() const {
  return m_declaration && m_declaration->GetStreamCount() == 1;
}

template class vBufferedVertexStream<2>;
template class vBufferedVertexStream<vVertexStream::kMaxBindings>;
