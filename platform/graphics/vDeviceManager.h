#pragma once

#include <cstdint>

#include "graphics/vFrameBuffer.h"
#include "kernel/vExport.h"
#include "kernel/vStatus.h"

/// Hands out the device handles of render requests and render buffers. Each has a render batch of its own, and all
/// share one GPU and its objects.
class VRENDER_API vDeviceManager {
 public:
  /// Null while no back-end runs.
  static vDeviceManager* GetInstance();

  /// 0 for an index of `kMaxDevices` or more.
  handletd<vDevice> GetDevice(uint32_t index = 0) const;

  /// The device that draws into a window, and its index. Fails, with handle 0, for a null window.
  vStatus GetKomRasterizerWindowDevice(HWND window, handletd<vDevice>& device, int32_t& deviceIndex) const;
};
