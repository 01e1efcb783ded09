#pragma once

#include "core/vBufferedVertexStream.h"

/// Vertices that rarely change, in one or two streams. It keeps a CPU copy, which Create fills with zeros, and after
/// the first Prepare uploads only the locked range. Small streams share their buffers with others.
class VRENDER_API vStaticVertexStream : public vBufferedVertexStream<2> {
 public:
  static constexpr uint32_t kMaxSupportedStream = 2;

  static vStaticVertexStream* CreateInstance();

  uint32_t GetStreamCount() const { return GetStreamSize(1) != 0 ? 2 : 1; }
  /// In bytes.
  uint32_t GetStreamSize(uint32_t stream) const;

  uint64_t GetObjectSizeInBytes() const override { return _GetSizeInBytes() + sizeof(vStaticVertexStream); }

 protected:
  vStaticVertexStream() = default;

  /// Frees the CPU copies and the GPU buffers.
  void ClearStreamData();

  void _Create(uint32_t count, vVertexDeclaration* declaration) override;
  void _Unlock(uint32_t stream) override;
  bool _Prepare() override;
};
