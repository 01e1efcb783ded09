#pragma once

#include <array>
#include <cstddef>

#include "core/vStreamBuffer.h"
#include "core/vVertexStream.h"

/// Vertices that are written anew every frame, in up to eight streams. It keeps no CPU copy: Lock hands out
/// uninitialised memory that is valid for the current frame.
///
/// Lock every stream, then Prepare, within one frame. Otherwise nothing is uploaded and the GPU keeps what it had.
class VRENDER_API vVolatileVertexStream : public vVertexStream {
 public:
  static vVolatileVertexStream* CreateInstance();

  /// Forgets what was locked, without uploading it.
  void Flush();

  using vVertexStream::Record;
  void Record(vRTMesh::Desc& mesh) const override;
  uint64_t ComputeBufferSize() const override;

 protected:
  vVolatileVertexStream() = default;

  void _Create(uint32_t count, vVertexDeclaration* declaration) override;
  void* _Lock(uint32_t first, uint32_t count, uint32_t stream) override;
  bool _Prepare() override;
  void _Record(vCommandData_Layout& layout, vCommandData_VertexBuffer* bindings, uint32_t& count) const override;
  uint64_t _GetSizeInBytes() const override;

 private:
  struct Stream {
    std::byte* frameMemory = nullptr;
    uint64_t frame = 0;   // in which the memory was taken
    vDirtyRange written;  // the rest of the memory holds nothing worth uploading
    uint32_t size = 0;
    vStreamBuffer buffer;

    bool HasFrameMemory() const;
  };

  std::array<Source, kMaxBindings> _GetSources() const;

  std::array<Stream, kMaxBindings> m_streams;
};
