#pragma once

#include "core/vStaticIndexStream.h"

/// Indices that are written once. Prepare frees the CPU copy, after which Lock gives null until the next Create.
/// Strips that are to be ray traced need that copy: give them a static stream.
class VRENDER_API vDisposableIndexStream : public vStaticIndexStream {
 public:
  static vDisposableIndexStream* CreateInstance();

  /// None before Prepare. The indices lie in it from StartIndexOffset on.
  handletd<vBuffer> GetHardwareBuffer() const { return m_data.GetBuffer(); }

 protected:
  vDisposableIndexStream() = default;

  bool _Prepare() override { return _Upload(EMemoryType::Disposable); }
};
