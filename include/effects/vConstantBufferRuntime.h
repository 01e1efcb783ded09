#pragma once

#include <cstdint>

#include "core/vRenderResource.h"
#include "effects/vConstantBuffer.h"
#include "kernel/vBlob.h"
#include "kernel/vExport.h"
#include "kernel/vSmartPtr.h"

/// CPU storage for a constant buffer: `kCopyCount` copies of its default data, one after the other.
/// An effect owns one for each of its buffers.
class VRENDER_API vConstantBufferRuntime : public vRenderResource {
 public:
  static constexpr uint32_t kCopyCount = 8;

  /// Keeps the buffer alive. Null for a null buffer, and when storage cannot be had.
  static vConstantBufferRuntime* CreateInstance(const vConstantBuffer* constantBuffer);

  /// The first copy; null for a buffer without data.
  unsigned char* GetData();
  const unsigned char* GetData() const;
  /// The size of one copy.
  uint32_t GetSize() const { return m_copySize; }

 protected:
  explicit vConstantBufferRuntime(const vConstantBuffer& constantBuffer);

 private:
  ZUN::vSmartPtr<const vConstantBuffer> m_constantBuffer;
  vBlob m_data;
  uint32_t m_copySize = 0;
};
