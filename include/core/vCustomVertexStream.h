#pragma once

#include <array>

#include "core/vVertexStream.h"

/// Vertices in buffers that the caller creates, fills and deletes, such as chunks of a vBufferAlloc_v2. Give each
/// stream of the declaration its buffer and its stride. Streams from 8 on are ignored, and Lock gives null.
class VRENDER_API vCustomVertexStream : public vVertexStream {
 public:
  static vCustomVertexStream* CreateInstance();

  void AddBufferHandle(uint32_t stream, handletd<vBuffer> buffer);
  /// In bytes; it is not taken from the declaration.
  void AddStride(uint32_t stream, uint32_t stride);
  /// Where the stream's first vertex lies in its buffer, in bytes.
  void AddOffset(uint32_t stream, uint32_t offset);

  using vVertexStream::Record;
  void Record(vRTMesh::Desc& mesh) const override;
  uint64_t ComputeBufferSize() const override;

 protected:
  vCustomVertexStream() = default;

  void _Create(uint32_t count, vVertexDeclaration* declaration) override;
  void _Record(vCommandData_Layout& layout, vCommandData_VertexBuffer* bindings, uint32_t& count) const override;

 private:
  std::array<Source, kMaxBindings> m_sources;
  uint32_t m_streamCount = 0;
};
