#pragma once

#include "core/vStaticVertexStream.h"

/// Vertices that are written once. Prepare frees the CPU copy, after which Lock gives null until the next Create.
class VRENDER_API vDisposableVertexStream : public vStaticVertexStream {
 public:
  static vDisposableVertexStream* CreateInstance();

  /// The buffer of stream 0; none before Prepare. The vertices lie in it from StartVertexOffset on.
  handletd<vBuffer> GetHardwareBuffer() const { return m_streams[0].GetBuffer(); }

 protected:
  vDisposableVertexStream() = default;

  bool _Prepare() override;
};
