#pragma once

#include <array>
#include <memory>
#include <vector>

#include "graphics/vFrameBuffer.h"
#include "graphics/vStereoType.h"
#include "graphics/vulkan/device/DeferredDeleter.h"
#include "graphics/vulkan/resources/RenderTarget.h"

namespace gfx {

class Backend;
class Swapchain;

/// What a frame-buffer handle names. A window's back buffer is a pair of ordinary textures, which a present copies to
/// the swap chain; so it keeps its contents, and can be read, like any other.
class FrameBuffer {
 public:
  /// Null, after a log line, on failure.
  static std::unique_ptr<FrameBuffer> Create(Backend& backend, const vFrameBuffer::Desc& desc);
  FrameBuffer(Backend& backend, const vFrameBuffer::Desc& desc);
  ~FrameBuffer();

  bool IsBackBuffer() const { return m_desc.window || m_desc.externalTarget; }
  /// Null while it has no size.
  const RenderTarget* GetTarget(vStereoType::Type eye);
  /// Null unless it belongs to a window.
  Swapchain* GetSwapchain() const { return m_swapchain.get(); }

  void Resize(uint32_t width, uint32_t height);

 private:
  struct Picture {
    std::vector<std::shared_ptr<Texture>> textures;
    RenderTarget target;
  };

  bool AttachTextures();
  std::unique_ptr<Picture> CreatePicture() const;
  void SetSize(uint32_t width, uint32_t height);

  Backend& m_backend;
  vFrameBuffer::Desc m_desc;
  std::array<std::unique_ptr<Picture>, 2> m_pictures;  // the left or only one, then the right
  std::unique_ptr<Swapchain> m_swapchain;
  bool m_followsWindow = false;
  FrameIndex m_sizeCheckedIn = 0;
};

/// Null for handle 0, and after a log line for a dead one.
const RenderTarget* FindRenderTarget(Backend& backend, handletd<vFrameBuffer> handle, vStereoType::Type eye);

}  // namespace gfx
