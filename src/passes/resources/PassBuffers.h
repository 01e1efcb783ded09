#pragma once

#include "graphics/vBuffer.h"
#include "passes/vPassRuntimeResource.h"

/// Base of the runtime resources that own a buffer.
class PassBuffer : public vPassRuntimeResource {
 public:
  ~PassBuffer() override { PassBuffer::Invalidate(); }

  void Invalidate() override;
  handletd<vBuffer> GetBuffer() const final { return m_buffer; }

 protected:
  using vPassRuntimeResource::vPassRuntimeResource;

  /// Shaders may read and write it. Size 0 gives no buffer.
  void _CreateBuffer(vBuffer::Desc desc);

 private:
  handletd<vBuffer> m_buffer;
};

/// A structured buffer of a fixed size, or with one structure for each pixel of the tiles over the render buffer.
class vPassRuntimeResourceUnorderedBuffer final : public PassBuffer {
 public:
  explicit vPassRuntimeResourceUnorderedBuffer(uint32_t name) : PassBuffer(name) {}

  void ComputeSize(const BaseSizes& baseSizes) override;
  void Prepare(const vPassResources* user, vPassSystemRuntime* runtime) override;
  void Invalidate() override;

 private:
  ZUN::vTVec2<int> m_tiles;
  uint32_t m_size = 0;  // in bytes
};

/// A buffer that shaders read as texels.
class vPassRuntimeResourceTextureBuffer final : public PassBuffer {
 public:
  explicit vPassRuntimeResourceTextureBuffer(uint32_t name) : PassBuffer(name) {}

  void Prepare(const vPassResources* user, vPassSystemRuntime* runtime) override;
};
