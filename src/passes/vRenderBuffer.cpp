/*
 * Fills the description of a window's back buffer or of an offscreen buffer, the second by way of
 * the first.
 */
#include "passes/vRenderBuffer.h"

// Width and height stay as the caller left them.
void vRenderBuffer::FillBackBufferDesc(Desc& desc, EColorFormat colorFormat, EColorSpace colorSpace,
                                       vTextureFormat::Type depthFormat, uint32_t sampleCount, handletd<vDevice> device,
                                       HWND window) {
  desc.device = device;
  desc.colorFormat = colorFormat;
  desc.colorSpace = colorSpace;
  desc.depthFormat = depthFormat;
  desc.sampleCount = sampleCount;
  desc.window = window;
}

void vRenderBuffer::FillOffscreenBufferDesc(Desc& desc, EColorFormat colorFormat, vTextureFormat::Type depthFormat,
                                            uint32_t sampleCount, handletd<vDevice> device, uint32_t width,
                                            uint32_t height) {
  // Handing in desc.window makes the shared fill assign it to itself, so the caller's value
  // survives.
  FillBackBufferDesc(desc, colorFormat, EColorSpace::Direct, depthFormat, sampleCount, device, desc.window);
  desc.width = width;
  desc.height = height;
}
