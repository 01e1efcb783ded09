/*
 * Hands out command buffers, submits them and tracks which frames the GPU has finished. Each
 * recording has its own pool and carries the number of the frame it was submitted in; EndFrame
 * signals that number on a timeline semaphore, and a recording is reused once its frame counts as
 * finished. After a failure that CheckDevice sees, the queue stops submitting and treats past
 * frames as finished, so that callers run on without blocking.
 */
#include "graphics/vulkan/device/FrameQueue.h"

#include <algorithm>

#include "graphics/vulkan/device/Device.h"

namespace gfx {

// The timeline starts at 0, below the first frame number.
FrameQueue::FrameQueue(const Device& device) : m_device(device) {
  const vk::SemaphoreTypeCreateInfo timeline(vk::SemaphoreType::eTimeline);
  m_timeline = Checked(device->createSemaphoreUnique({{}, &timeline}), "create a semaphore");
}

// Any failure passed here counts as a lost device, whatever its code. The exchange lets only the
// first one reach the wait below, whose own result no longer matters.
void FrameQueue::CheckDevice(vk::Result result, const char* action) {
  // After any of these failures the timeline may never advance, so nothing may wait for it again.
  if (Check(result, action) || std::exchange(m_deviceLost, true)) return;
  // From now on objects are freed at once, but what was submitted earlier may still be running.
  static_cast<void>(m_device.GetQueue().waitIdle());
}

// Gives what the last wait established and does not ask the GPU.
FrameIndex FrameQueue::GetFinishedFrame() const {
  if (m_deviceLost) return m_currentFrame - 1;
  return m_finishedFrame;
}

// The frame must have been ended already: the wait has no time limit, and only EndFrame submits
// the signal.
void FrameQueue::WaitForFrame(FrameIndex frame) {
  if (m_deviceLost || frame <= m_finishedFrame) return;
  CheckDevice(m_device->waitSemaphores(vk::SemaphoreWaitInfo({}, *m_timeline, frame), UINT64_MAX), "wait for a frame");
  m_finishedFrame = frame;
}

void FrameQueue::WaitIdle() {
  CheckDevice(m_device.GetQueue().waitIdle(), "wait for the device");
  m_finishedFrame = m_currentFrame - 1;
  for (Recording& recording : m_recordings) {
    // Work of the frame in progress has finished too. With frame 7 current, its recordings carry 7
    // while 6 is finished, so they are set to 6 to be reusable at once. One still being recorded
    // is left alone.
    if (recording.frame != kNotSubmitted) recording.frame = m_finishedFrame;
  }
}

// Returns a null command buffer on failure. A pool is reset as a whole, so each recording needs
// one to itself.
vk::CommandBuffer FrameQueue::BeginCommands() {
  const auto isFree = [&](const Recording& recording) { return recording.frame <= GetFinishedFrame(); };
  auto recording = std::ranges::find_if(m_recordings, isFree);
  if (recording != m_recordings.end()) {
    if (!Check(m_device->resetCommandPool(*recording->pool), "reset a command pool")) return {};
  } else {
    // The driver allocates every command from the pool's callbacks, and frees them all at each reset.
    auto arena = std::make_unique<CommandArena>();
    // The pool keeps this address. Moving the unique_ptr below leaves the arena where it is, and
    // on an early return the pool, declared later, goes first.
    const vk::AllocationCallbacks& callbacks = arena->GetCallbacks();
    const vk::CommandPoolCreateInfo info(vk::CommandPoolCreateFlagBits::eTransient, m_device.GetQueueFamily());
    auto pool = Checked(m_device->createCommandPoolUnique(info, callbacks), "create a command pool");
    if (!pool) return {};
    const auto buffers = Checked(m_device->allocateCommandBuffers({*pool, vk::CommandBufferLevel::ePrimary, 1}),
                                 "create a command buffer");
    if (buffers.empty()) return {};
    recording = m_recordings.insert(m_recordings.end(), {std::move(arena), std::move(pool), buffers.front()});
  }

  if (!Check(recording->commands.begin({vk::CommandBufferUsageFlagBits::eOneTimeSubmit}), "begin commands")) return {};
  // Marked only after a successful begin, so a failure leaves a reused recording free for the next
  // call.
  recording->frame = kNotSubmitted;
  return recording->commands;
}

void FrameQueue::Submit(vk::CommandBuffer commands, std::span<const vk::SemaphoreSubmitInfo> waits,
                        std::span<const vk::SemaphoreSubmitInfo> signals) {
  // The commands must come from BeginCommands. They are tagged before anything can fail, so the
  // recording becomes free again even when the device is lost.
  std::ranges::find(m_recordings, commands, &Recording::commands)->frame = m_currentFrame;
  ++m_submissions;
  // Later commands rely on the uploads and layout changes among these, so to lose them is to lose the device.
  CheckDevice(commands.end(), "record commands");
  if (m_deviceLost) return;

  const vk::CommandBufferSubmitInfo buffer(commands);
  const vk::SubmitInfo2 submit({}, static_cast<uint32_t>(waits.size()), waits.data(), 1, &buffer,
                               static_cast<uint32_t>(signals.size()), signals.data());
  CheckDevice(m_device.GetQueue().submit2(submit), "submit commands");
}

void FrameQueue::EndFrame() {
  // Signals the current number, then moves on: 7 is signalled and 8 becomes current. Covering all
  // commands makes the signal wait for the earlier submissions to this queue. The number advances
  // on a lost device too.
  const vk::SemaphoreSubmitInfo signal(*m_timeline, m_currentFrame++, vk::PipelineStageFlagBits2::eAllCommands);
  ++m_submissions;
  if (!m_deviceLost) CheckDevice(m_device.GetQueue().submit2(vk::SubmitInfo2({}, {}, {}, signal)), "end a frame");
}

void RecordFullBarrier(vk::CommandBuffer commands) {
  using Stage = vk::PipelineStageFlagBits2;
  using Access = vk::AccessFlagBits2;
  // The host stage is named separately because eAllCommands leaves it out; with it the CPU can
  // read results once the work has finished. Being a global memory barrier, it changes no image
  // layout.
  const vk::MemoryBarrier2 barrier(Stage::eAllCommands, Access::eMemoryWrite, Stage::eAllCommands | Stage::eHost,
                                   Access::eMemoryRead | Access::eMemoryWrite);
  commands.pipelineBarrier2({{}, barrier});
}

}  // namespace gfx
