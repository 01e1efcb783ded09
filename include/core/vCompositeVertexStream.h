#pragma once

#include <array>
#include <span>

#include "core/vVertexStream.h"

/// Presents the buffers of up to eight other streams, in the order they were added, as the streams of one mesh under
/// a declaration of its own. It has no data: write through the sub-streams, which Prepare prepares.
class VRENDER_API vCompositeVertexStream : public vVertexStream {
 public:
  static vCompositeVertexStream* CreateInstance();

  /// Takes a reference. Null and a ninth stream are ignored.
  virtual void AddStream(vVertexStream* stream);

  using vVertexStream::Record;
  void Record(vRTMesh::Desc& mesh) const override;
  uint64_t ComputeBufferSize() const override;

 protected:
  vCompositeVertexStream() = default;

  void _Create(uint32_t count, vVertexDeclaration* declaration) override;
  bool _Prepare() override;
  void _Record(vCommandData_Layout& layout, vCommandData_VertexBuffer* bindings, uint32_t& count) const override;

 private:
  std::span<const ZUN::vRefPtr<vVertexStream>> _GetStreams() const { return {m_streams.data(), m_streamCount}; }

  std::array<ZUN::vRefPtr<vVertexStream>, kMaxBindings> m_streams;
  uint32_t m_streamCount = 0;
};
