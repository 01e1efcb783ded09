#pragma once

#include <array>
#include <cstdint>
#include <variant>

#include "graphics/vFrameBuffer.h"
#include "graphics/vTexture.h"
#include "kernel/vExport.h"
#include "kernel/vHandle.h"

/// What a pass system renders into, and what its passes call "BackBuffer": a window, an external target or a pair of
/// textures. vPassResourceManager creates and owns them.
struct VRENDER_API vRenderBuffer {
  struct Desc {
    handletd<vDevice> device;
    /// Windows and external targets need an EColorFormat. Offscreen, any EColorFormat means R8G8B8A8_UNORM.
    std::variant<EColorFormat, vTextureFormat::Type> colorFormat;
    EColorSpace colorSpace{};
    vTextureFormat::Type depthFormat{};
    uint32_t sampleCount = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t secondWidth = 0;  ///< the size that resources with "SwapchainID" 1 follow
    uint32_t secondHeight = 0;
    uint32_t externalWord = 0;  ///< this and the next go to the back-end with an external target
    std::array<uint64_t, 3> externalValues{};
    HWND window{};                ///< makes it a window's back buffer
    uint64_t externalTarget = 0;  ///< without a window, makes it an external target
  };

  /// Each sets the fields that it takes, and leaves the others.
  static void FillBackBufferDesc(Desc& desc, EColorFormat colorFormat, EColorSpace colorSpace,
                                 vTextureFormat::Type depthFormat, uint32_t sampleCount, handletd<vDevice> device,
                                 HWND window);
  static void FillOffscreenBufferDesc(Desc& desc, EColorFormat colorFormat, vTextureFormat::Type depthFormat,
                                      uint32_t sampleCount, handletd<vDevice> device, uint32_t width, uint32_t height);
};
