#pragma once

#include <array>
#include <cstdint>

#include "graphics/vFrameBuffer.h"
#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/resources/Formats.h"

namespace gfx {

class Texture;

/// All that a pipeline must know of what it draws into.
struct TargetFormats {
  uint32_t colorCount = 0;
  std::array<vk::Format, vFrameBuffer::kMaxColorAttachments> colors{};  ///< Undefined where nothing is attached.
  uint32_t blendableMask = 0;                                           ///< A bit for each colour attachment.
  vk::Format depth = vk::Format::eUndefined;
  vk::Format stencil = vk::Format::eUndefined;
  vk::SampleCountFlagBits samples = vk::SampleCountFlagBits::e1;
  uint32_t viewMask = 0;

  bool operator==(const TargetFormats&) const = default;
};

/// Slices of one mip level of a texture, which it does not own.
struct Surface {
  Texture* texture = nullptr;
  uint32_t mip = 0;
  uint32_t firstSlice = 0;
  uint32_t sliceCount = 1;

  explicit operator bool() const { return texture != nullptr; }
  bool IsInRange() const;
};

/// The attachments of one render pass.
struct RenderTarget {
  struct Attachment {
    Surface surface;
    vk::ImageView view;
  };

  /// A depth texture becomes the depth-stencil attachment, whatever `colorIndex` says. False, after a log line, when
  /// the surface cannot be rendered to or does not go with those attached before.
  bool Attach(const Surface& surface, uint32_t colorIndex = 0);
  Surface GetFirstColor() const;

  std::array<Attachment, vFrameBuffer::kMaxColorAttachments> colors{};
  Attachment depthStencil;
  TargetFormats formats;
  vk::Extent2D extent;  ///< What all attachments cover.
  uint32_t layerCount = 0;
};

}  // namespace gfx
