#pragma once

#include <array>

#include "core/vStreamData.h"
#include "core/vVertexStream.h"

/// What the static, disposable and multi streams share: a CPU copy and a GPU buffer for each of the first `kStreams`
/// streams of the declaration. Further streams are ignored.
template <uint32_t kStreams>
class VRENDER_API vBufferedVertexStream : public vVertexStream {
 public:
  using vVertexStream::Record;
  void Record(vRTMesh::Desc& mesh) const override;
  uint64_t ComputeBufferSize() const override;

 protected:
  void _Create(uint32_t count, vVertexDeclaration* declaration) override;
  void* _Lock(uint32_t first, uint32_t count, uint32_t stream) override;
  void _Record(vCommandData_Layout& layout, vCommandData_VertexBuffer* bindings, uint32_t& count) const override;
  uint64_t _GetSizeInBytes() const override;
  /// Where the single stream of a declaration begins in a shared buffer. The bindings of several streams point at
  /// their data themselves, since each lies where its own size found room.
  uint32_t _StartVertexOffset() const override;

  /// Uploads every stream that has vertices; false if any could not be.
  bool _Upload(EMemoryType memory);

  std::array<vStreamData, kStreams> m_streams;

 private:
  /// With offsets in bytes for ray tracing, which adds no first vertex, and for a draw of several streams.
  std::array<Source, kStreams> _GetSources(bool withOffsets) const;
  bool _HasOneStream() const;
};

extern template class vBufferedVertexStream<2>;
extern template class vBufferedVertexStream<vVertexStream::kMaxBindings>;
