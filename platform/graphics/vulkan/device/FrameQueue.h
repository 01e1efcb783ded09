#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/device/CommandArena.h"
#include "graphics/vulkan/device/DeferredDeleter.h"

namespace gfx {

class Device;

/// Submits command buffers, and knows which frames the device has finished. A frame is all that is submitted up to
/// and including one commit.
class FrameQueue {
 public:
  /// The frame being recorded and those that the device may still be working on.
  static constexpr FrameIndex kFramesInFlight = 2;

  explicit FrameQueue(const Device& device);

  bool IsValid() const { return static_cast<bool>(m_timeline); }
  bool IsDeviceLost() const { return m_deviceLost; }
  /// True once, after the device has been lost.
  bool TakeLossNotice() { return m_deviceLost && !std::exchange(m_lossNoticed, true); }

  /// The frame being recorded.
  FrameIndex GetCurrentFrame() const { return m_currentFrame; }
  /// The last frame known to have finished; 0 before the first. Only waiting advances it.
  FrameIndex GetFinishedFrame() const;
  void WaitForFrame(FrameIndex frame);
  void WaitIdle();

  /// A command buffer of the current frame, begun; null when memory has run out.
  vk::CommandBuffer BeginCommands();
  /// Ends and submits a command buffer.
  void Submit(vk::CommandBuffer commands, std::span<const vk::SemaphoreSubmitInfo> waits = {},
              std::span<const vk::SemaphoreSubmitInfo> signals = {});
  /// Marks the end of the current frame behind all that was submitted, and starts the next.
  void EndFrame();
  /// Counts the submissions so far, frame ends included.
  uint64_t GetSubmissionCount() const { return m_submissions; }

 private:
  static constexpr FrameIndex kNotSubmitted = UINT64_MAX;

  struct Recording {
    /// The driver's memory for the pool's commands; it outlives the pool, and stays where it is as recordings move.
    std::unique_ptr<CommandArena> arena;
    vk::UniqueCommandPool pool;
    vk::CommandBuffer commands;
    FrameIndex frame = 0;
  };

  void CheckDevice(vk::Result result, const char* action);

  const Device& m_device;
  vk::UniqueSemaphore m_timeline;
  FrameIndex m_currentFrame = 1;
  FrameIndex m_finishedFrame = 0;
  uint64_t m_submissions = 0;
  std::vector<Recording> m_recordings;
  bool m_deviceLost = false;
  bool m_lossNoticed = false;
};

/// Makes everything recorded before it finish, and its writes visible, before anything recorded after it starts.
void RecordFullBarrier(vk::CommandBuffer commands);

}  // namespace gfx
