/*
 * Maps a device index to a handle of index + 1, which keeps 0 for failure: index 0 gives handle 1.
 */
#include "graphics/vDeviceManager.h"

handletd<vDevice> vDeviceManager::GetDevice(uint32_t index) const {
  return handletd<vDevice>(index < kMaxDevices ? index + 1 : 0);
}

vStatus vDeviceManager::GetKomRasterizerWindowDevice(HWND window, handletd<vDevice>& device,
                                                     int32_t& deviceIndex) const {
  // Both outputs are set even when the call fails.
  deviceIndex = 0;
  device = window ? GetDevice() : handletd<vDevice>();
  return ToStatus(window != nullptr);
}
