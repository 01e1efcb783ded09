#pragma once

#include "core/vRenderResource.h"
#include "effects/vConstantBufferDesc.h"
#include "kernel/vExport.h"

/// The resource of type "ConstantBuffer": one description, read-only and so readable from any thread.
class VRENDER_API vConstantBuffer : public vRenderResource {
 public:
  /// Copies the description and pads its data with zeros, so that it holds the whole value of each of its semantics
  /// and is a multiple of 16 bytes. The buffer lives as long as a `ZUN::vSmartPtr` refers to it. Null when memory ran
  /// out, rather than a buffer that lacks part of the description.
  static vConstantBuffer* CreateInstance(const vConstantBufferDesc& desc);

  const vConstantBufferDesc& GetDesc() const { return m_desc; }

 protected:
  explicit vConstantBuffer(const vConstantBufferDesc& desc);

 private:
  vConstantBufferDesc m_desc;
  bool m_isWhole = false;
};
