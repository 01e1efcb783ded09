#pragma once

#include <array>
#include <cstdint>

#include "graphics/vClearCommands.h"
#include "graphics/vFrameBuffer.h"
#include "graphics/vStateCommands.h"
#include "kernel/vHandle.h"
#include "scene/vColorMode.h"

/// A frame buffer that a pass describes by resource names, and that the engine finds or builds for it every frame.
struct vAutoFrameBuffer {
  /// Colour targets and the depth-stencil target together.
  static constexpr uint32_t kMaxAttachments = 8;

  struct Attachment {
    uint32_t resource = 0;  ///< name id
    uint32_t slot = 0;      ///< the colour target's index, or vFrameBuffer::kDepthStencilPoint
    uint16_t firstSlice = 0;
    uint16_t sliceCount = 1;  ///< for multi-view
    uint8_t mipLevel = 0;
  };

  struct Desc {
    // Bits of `flags`.
    static constexpr uint32_t kViewport = 1;
    static constexpr uint32_t kScissor = 4;

    uint32_t attachmentCount = 0;
    uint32_t flags = 0;
    std::array<Attachment, kMaxAttachments> attachments{};
    vFrameBuffer::LayeredMode layeredMode{};
    vViewport viewport{};  ///< without kViewport, the whole target
    vScissor scissor{};
    uint32_t clearMask = 0;
    std::array<float, 4> clearColor{};  ///< in `colorMode`'s space
    float clearDepth = 0;
    uint32_t stencilRef = 0;
    vColorMode::Type colorMode = vColorMode::Type::Linear;
  };
};

/// An automatic frame buffer as resolved for one frame.
struct vAutoFrameBufferEntry {
  handletd<vRstState> state;  ///< sets frame buffer, viewport and scissor; the back-end frees it after the frame
  handletd<vFrameBuffer> frameBuffer;
  vStereoType::Type frameBufferMode = vStereoType::Mono;  ///< the eye of a back buffer
  vCommandData_ClearCurrentFBO clear{};                   ///< its mask is 0 when binding clears nothing
};
