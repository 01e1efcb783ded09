#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "graphics/vHandles.h"
#include "graphics/vTextureFormat.h"

class vWindow;
using HWND = vWindow*;

/// The colour storage of a back buffer.
enum class EColorFormat : uint32_t { Default, RGBA8, RGB10A2, RGBA16F };

enum class EColorSpace : uint32_t {
  Direct,  ///< What shaders write is stored and shown as it is.
  SRGB,    ///< An 8-bit back buffer encodes the linear values that shaders write.
};

/// What draws render into. It has one of three forms: the back buffer of a window, an external target, or a set of
/// attached textures. The first two own their colour and depth storage, for each eye, and start black.
/// Descriptions have no padding, so they may be hashed as bytes.
struct vFrameBuffer {
  static constexpr uint32_t kMaxColorAttachments = 8;
  static constexpr uint32_t kMaxAttachments = kMaxColorAttachments + 1;
  /// The attachment point of the depth-stencil texture. Colour attachments count from 0.
  static constexpr uint32_t kDepthStencilPoint = 1024;

  enum class LayeredMode : uint32_t {
    None,       ///< The one slice that each attachment names.
    AllLayers,  ///< Every slice; a geometry stage chooses.
    Multiview,  ///< `layerCount` slices; each draw goes to all of them.
  };

  struct Attachment {
    uint32_t point = 0;
    handletd<vTexture> texture{};
    uint32_t mipLevel = 0;
    uint16_t layer = 0;
    uint16_t layerCount = 0;
  };

  struct Desc {
    uint32_t attachmentCount = 0;
    LayeredMode layeredMode = LayeredMode::None;
    std::array<Attachment, kMaxAttachments> attachments{};

    HWND window = nullptr;
    uint64_t externalTarget = 0;
    std::array<uint64_t, 3> externalValues{};
    uint32_t externalWord = 0;

    handletd<vDevice> device{};
    EColorFormat colorFormat = EColorFormat::Default;
    EColorSpace colorSpace = EColorSpace::Direct;
    vTextureFormat::Type depthFormat = vTextureFormat::Undefined;
    uint32_t sampleCount = 0;
    uint32_t width = 0;  ///< 0 for a window: follows the window's size until the first `ResizeBackBuffer`.
    uint32_t height = 0;
    uint32_t secondWidth = 0;
    uint32_t secondHeight = 0;
  };
};
static_assert(std::has_unique_object_representations_v<vFrameBuffer::Desc>);
