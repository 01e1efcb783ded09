#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/resources/RenderTarget.h"

struct GLFWwindow;
class vWindow;

namespace gfx {

class Backend;
class CommandContext;

/// Shows pictures in a window, scaled to its size.
class Swapchain {
 public:
  /// Null, after a log line, when the device cannot draw into the window.
  static std::unique_ptr<Swapchain> Create(Backend& backend, const vWindow& window);
  Swapchain(Backend& backend, std::shared_ptr<GLFWwindow> window) : m_backend(backend), m_window(std::move(window)) {}
  ~Swapchain();

  vk::Extent2D GetWindowSize() const;
  /// `picture` has one sample. Only a frame's first call counts.
  void Present(CommandContext& context, const Surface& picture);

 private:
  struct Image {
    vk::Image image;
    vk::UniqueSemaphore drawn;
  };

  bool Rebuild(bool encodesSRGB);
  std::optional<uint32_t> Acquire(vk::Semaphore acquired, bool encodesSRGB);
  void RecordCopy(vk::CommandBuffer commands, const Surface& picture, vk::Image image) const;

  Backend& m_backend;
  std::shared_ptr<GLFWwindow> m_window;  // keeps the native window from going before its surface
  vk::UniqueSurfaceKHR m_surface;
  vk::UniqueSwapchainKHR m_swapchain;
  std::vector<Image> m_images;
  vk::Extent2D m_extent;
  bool m_outOfDate = true;
  uint64_t m_presentedIn = 0;
};

}  // namespace gfx
