/*
 * Shows pictures in a window through a Vulkan swap chain. Create makes only the window's surface;
 * the chain is made by Rebuild, which Acquire calls when the chain is marked out of date or the
 * window's size has changed. Present acquires an image, records a scaled copy of the picture into
 * it and gives the command context a callback that queues the image for display. Problems met on
 * the way set `m_outOfDate` or drop the picture, and a later frame tries again.
 */
#include "graphics/vulkan/resources/Swapchain.h"

#include <algorithm>

#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/commands/CommandContext.h"
#include "host/vWindow.h"

// After Vulkan, so that it declares its Vulkan functions.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace gfx {
namespace {

constexpr uint64_t kAcquireTimeoutNanoseconds = 1'000'000'000;

// Prefers an image with the picture's own encoding. A blit decodes sRGB sources and encodes sRGB
// targets, so a mismatch would change the stored values. Without a match the first format is
// taken, so the list must not be empty.
vk::SurfaceFormatKHR ChooseFormat(const std::vector<vk::SurfaceFormatKHR>& formats, bool encodesSRGB) {
  using enum vk::Format;
  const auto found = std::ranges::find_if(formats, [&](const vk::SurfaceFormatKHR& candidate) {
    return candidate.colorSpace == vk::ColorSpaceKHR::eSrgbNonlinear &&
           (encodesSRGB ? candidate.format == eB8G8R8A8Srgb || candidate.format == eR8G8B8A8Srgb
                        : candidate.format == eB8G8R8A8Unorm || candidate.format == eR8G8B8A8Unorm);
  });
  return found != formats.end() ? *found : formats.front();
}

void RecordTransition(vk::CommandBuffer commands, vk::Image image, vk::ImageLayout from, vk::ImageLayout to) {
  using Stage = vk::PipelineStageFlagBits2;
  using Access = vk::AccessFlagBits2;
  const vk::ImageMemoryBarrier2 barrier(Stage::eAllCommands, Access::eMemoryWrite, Stage::eAllCommands,
                                        Access::eMemoryRead | Access::eMemoryWrite, from, to, VK_QUEUE_FAMILY_IGNORED,
                                        VK_QUEUE_FAMILY_IGNORED, image, {vk::ImageAspectFlagBits::eColor, 0, 1, 0, 1});
  commands.pipelineBarrier2({{}, {}, {}, barrier});
}

}  // namespace

std::unique_ptr<Swapchain> Swapchain::Create(Backend& backend, const vWindow& window) {
  if (!backend.device.GetFeatures().swapchain) {
    Refuse("CreateFrameBuffer: the device cannot draw into windows");
    return nullptr;
  }
  auto swapchain = std::make_unique<Swapchain>(backend, window.GetNative());
  const vk::Instance instance = backend.instance.Get();
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  if (!Check(vk::Result{glfwCreateWindowSurface(instance, swapchain->m_window.get(), nullptr, &surface)},
             "draw into a window")) {
    return nullptr;
  }
  // From here the surface has an owner, so the early return below destroys it as well.
  swapchain->m_surface = vk::UniqueSurfaceKHR(surface, instance);
  if (!Checked(backend.device.GetPhysical().getSurfaceSupportKHR(backend.device.GetQueueFamily(), surface),
               "query a window")) {
    Refuse("CreateFrameBuffer: the device cannot draw into this window");
    return nullptr;
  }
  return swapchain;
}

Swapchain::~Swapchain() {
  // A present is not part of the frame whose end lets objects go.
  if (m_swapchain) Check(m_backend.device.GetQueue().waitIdle(), "wait for the last present");
}

// Measured in pixels, not in screen coordinates, which differ on some displays. Only pixels can be
// compared with `m_extent`.
vk::Extent2D Swapchain::GetWindowSize() const {
  int width = 0;
  int height = 0;
  glfwGetFramebufferSize(m_window.get(), &width, &height);
  return vk::Extent2D(width, height);
}

// False when there is nothing to draw into, such as a minimized window of size 0, or when creation
// fails. Acquire calls it only while `m_outOfDate` is set, and the flag is cleared only at the
// end, so a failure leads to another attempt at the next Acquire.
bool Swapchain::Rebuild(bool encodesSRGB) {
  const vk::PhysicalDevice physical = m_backend.device.GetPhysical();
  const auto limits = Checked(physical.getSurfaceCapabilitiesKHR(*m_surface), "query a window");
  const auto formats = Checked(physical.getSurfaceFormatsKHR(*m_surface), "query a window");
  const vk::Extent2D size = GetWindowSize();
  m_extent = vk::Extent2D(std::clamp(size.width, limits.minImageExtent.width, limits.maxImageExtent.width),
                          std::clamp(size.height, limits.minImageExtent.height, limits.maxImageExtent.height));
  if (formats.empty() || m_extent.width == 0 || m_extent.height == 0) return false;

  const vk::SurfaceFormatKHR format = ChooseFormat(formats, encodesSRGB);
  const uint32_t imageCount =
      std::min(limits.minImageCount + 1, limits.maxImageCount ? limits.maxImageCount : UINT32_MAX);
  vk::SwapchainCreateInfoKHR info({}, *m_surface, imageCount, format.format, format.colorSpace, m_extent, 1,
                                  vk::ImageUsageFlagBits::eTransferDst | vk::ImageUsageFlagBits::eColorAttachment);
  // Every device that can present supports FIFO, so the mode needs no query. The old chain is
  // named here and has to stay alive until the new one is made; the assignment below then destroys
  // it.
  info.setPreTransform(limits.currentTransform).setPresentMode(vk::PresentModeKHR::eFifo).setOldSwapchain(*m_swapchain);
  if (!(limits.supportedCompositeAlpha & vk::CompositeAlphaFlagBitsKHR::eOpaque)) {
    info.compositeAlpha = vk::CompositeAlphaFlagBitsKHR::eInherit;
  }

  // Earlier work may still use the semaphores and the chain that are replaced below, so it has to
  // end first.
  m_backend.queue.WaitIdle();
  m_images.clear();
  m_swapchain = Checked(m_backend.device->createSwapchainKHRUnique(info), "create a swap chain");
  if (!m_swapchain) return false;
  for (const vk::Image image : Checked(m_backend.device->getSwapchainImagesKHR(*m_swapchain), "query a swap chain")) {
    m_images.push_back({image, Checked(m_backend.device->createSemaphoreUnique({}), "create a semaphore")});
    if (!m_images.back().drawn) return false;
  }
  m_outOfDate = m_images.empty();
  return !m_outOfDate;
}

std::optional<uint32_t> Swapchain::Acquire(vk::Semaphore acquired, bool encodesSRGB) {
  // Vulkan need not report a resize, so the sizes are compared as well.
  m_outOfDate |= GetWindowSize() != m_extent;
  // The window may change again between the rebuild and the acquisition.
  constexpr int kAttempts = 2;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // If the first attempt finds the chain out of date, the second rebuilds it and asks again. If
    // that fails too, the caller gets no image and the picture is dropped.
    if (m_outOfDate && !Rebuild(encodesSRGB)) break;
    const auto [result, index] =
        m_backend.device->acquireNextImageKHR(*m_swapchain, kAcquireTimeoutNanoseconds, acquired);
    m_outOfDate = result == vk::Result::eSuboptimalKHR || result == vk::Result::eErrorOutOfDateKHR;
    // A suboptimal result still acquires the image and signals the semaphore, so the image has to
    // be used. The flag stays set, and the next call rebuilds.
    if (result == vk::Result::eSuccess || result == vk::Result::eSuboptimalKHR) return index;
    // A timeout also ends here, since it does not mark the chain out of date.
    if (!m_outOfDate) {
      Check(result, "get a window's next image");
      break;
    }
  }
  return std::nullopt;
}

void Swapchain::RecordCopy(vk::CommandBuffer commands, const Surface& picture, vk::Image image) const {
  const vk::Extent3D size = picture.texture->GetExtent();
  // A blit, not a copy, because the window may differ from the picture in size and in channel
  // order. It scales the whole picture to the whole window without keeping its proportions.
  const vk::ImageBlit region(picture.texture->GetLayers(0, 0, 1), {{{}, vk::Offset3D(size.width, size.height, 1)}},
                             {vk::ImageAspectFlagBits::eColor, 0, 0, 1},
                             {{{}, vk::Offset3D(m_extent.width, m_extent.height, 1)}});
  // The undefined layout discards the old contents, which is fine because the blit covers the
  // whole image.
  RecordTransition(commands, image, vk::ImageLayout::eUndefined, vk::ImageLayout::eTransferDstOptimal);
  commands.blitImage(picture.texture->GetImage(), kImageLayout, image, vk::ImageLayout::eTransferDstOptimal, region,
                     vk::Filter::eLinear);
  RecordTransition(commands, image, vk::ImageLayout::eTransferDstOptimal, vk::ImageLayout::ePresentSrcKHR);
}

void Swapchain::Present(CommandContext& context, const Surface& picture) {
  const FrameIndex frame = m_backend.queue.GetCurrentFrame();
  // Only the first call in a frame presents. The frame is noted before anything can fail, so a
  // failed attempt is not repeated within it.
  if (std::exchange(m_presentedIn, frame) == frame) return;

  // Made anew for each present, because the one from an earlier frame may still be in use by the
  // device.
  auto acquired = Checked(m_backend.device->createSemaphoreUnique({}), "create a semaphore");
  const bool encodesSRGB = picture.texture->GetFormat().type == vTextureFormat::R8G8B8A8_UNORM_SRGB;
  const std::optional<uint32_t> index = acquired ? Acquire(*acquired, encodesSRGB) : std::nullopt;
  if (!index) return;

  RecordCopy(context.BeginWork(), picture, m_images[*index].image);
  // The present waits on a semaphore that belongs to the image, not to the frame. The callback
  // copies the index because the local optional does not outlive this method.
  context.Synchronize(*acquired, *m_images[*index].drawn, [this, index = *index] {
    const vk::PresentInfoKHR info(*m_images[index].drawn, *m_swapchain, index);
    const vk::Result result = m_backend.device.GetQueue().presentKHR(&info);
    if (result == vk::Result::eSuboptimalKHR || result == vk::Result::eErrorOutOfDateKHR) {
      m_outOfDate = true;
    } else {
      Check(result, "present");
    }
  });
  // The submitted work still has to wait on this semaphore, so it goes to the back-end and is not
  // destroyed on return.
  m_backend.Retire(std::move(acquired));
}

}  // namespace gfx
