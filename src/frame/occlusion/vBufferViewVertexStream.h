#pragma once

#include "core/vVertexStream.h"

/// Presents a buffer that shaders have written as stream 0. It owns no vertices, and cannot be locked or traced.
class vBufferViewVertexStream final : public vVertexStream {
 public:
  explicit vBufferViewVertexStream(handletd<vBuffer> buffer) : m_buffer(buffer) {}

  using vVertexStream::Record;
  void Record(vRTMesh::Desc&) const override {}

 private:
  void _Create(uint32_t /*count*/, vVertexDeclaration* declaration) override { m_declaration = declaration; }
  void _Record(vCommandData_Layout& layout, vCommandData_VertexBuffer* bindings, uint32_t& count) const override {
    const Source source{.buffer = m_buffer, .stride = _GetVertexSize(0)};
    _RecordSources({&source, 1}, layout, bindings, count);
  }

  handletd<vBuffer> m_buffer;
};
