#pragma once

#include "core/vBufferedVertexStream.h"

/// Vertices in up to eight streams that are updated separately, typically one attribute in each. It keeps CPU copies,
/// which Create does not clear. Prepare fails if the declaration skips a stream.
class VRENDER_API vMultiVertexStream : public vBufferedVertexStream<vVertexStream::kMaxBindings> {
 public:
  static vMultiVertexStream* CreateInstance();

 protected:
  vMultiVertexStream() = default;

  void _Unlock(uint32_t stream) override;
  bool _Prepare() override;
};
