#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "graphics/vHandles.h"
#include "graphics/vStereoType.h"
#include "graphics/vTextureFormat.h"

/// A grabbed picture: tightly packed rows, top row first. It is empty when there was nothing to grab.
struct vCapturedImage {
  handletd<vFrameBuffer> framebuffer{};
  uint32_t width = 0;
  uint32_t height = 0;
  vTextureFormat::Type format = vTextureFormat::Undefined;
  std::vector<uint8_t> pixels;
};

/// Asks for the picture in a frame buffer. It has arrived when the `Commit` that follows the grab returns.
struct vCaptureDescription {
  handletd<vFrameBuffer> framebuffer{};  ///< 0: the one last given to `SetContext`.
  vStereoType::Type stereoType = vStereoType::Mono;
  /// The first colour attachment is converted to this format. An sRGB attachment gives its stored bytes as 8-bit
  /// values; a depth format asks for the depth attachment, in its own format.
  vTextureFormat::Type format = vTextureFormat::R8G8B8A8_UNORM;
  vCapturedImage* destination = nullptr;                  ///< Optional.
  std::function<void(const vCapturedImage&)> onCaptured;  ///< Optional; tells the pictures of several requests apart.
};

/// Asks for the picture of the frame being rendered, once all of its commands have run.
struct vSyncedCaptureDescription : vCaptureDescription {};
