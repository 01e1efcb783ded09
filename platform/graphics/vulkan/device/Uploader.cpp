/*
 * Gathers uploads into one command buffer and adds barriers only where work could collide. Callers
 * stage their data first and then ask for the command buffer, since staging may submit the open
 * one. Each barrier starts a new interval; a resource stamped with the current interval has been
 * touched since the last barrier.
 */
#include "graphics/vulkan/device/Uploader.h"

#include <algorithm>

#include "graphics/vulkan/Backend.h"

namespace gfx {
namespace {

constexpr vk::DeviceSize kStagingChunkSize = kMiB;
constexpr vk::DeviceSize kStagingAlignment = 16;
/// A host that loads a scene without committing waits for the device after this much.
constexpr vk::DeviceSize kMaxStagedBytes = 64 * kMiB;

}  // namespace

Uploader::Uploader(Backend& backend) : m_backend(backend) {}

Uploader::~Uploader() = default;

Uploader::Staging Uploader::Stage(vk::DeviceSize size) {
  size = (size + kStagingAlignment - 1) / kStagingAlignment * kStagingAlignment;
  if (m_staging.empty() || m_stagingUsed + size > m_staging.back()->GetSize()) {
    // Finish frees the earlier chunks, so copies from them must already be recorded.
    if (m_stagedBytes > kMaxStagedBytes) Finish();
    auto chunk = Buffer::Create(m_backend, std::max(size, kStagingChunkSize), MemoryUsage::Upload);
    if (!chunk) return {};
    m_stagedBytes += chunk->GetSize();
    m_stagingUsed = 0;
    m_staging.push_back(std::move(chunk));
  }
  const Buffer& chunk = *m_staging.back();
  const vk::DeviceSize offset = std::exchange(m_stagingUsed, m_stagingUsed + size);
  return {chunk.Get(), offset, chunk.GetMapped() + offset};
}

vk::CommandBuffer Uploader::Touch(std::initializer_list<UploadStamp*> resources) {
  const vk::CommandBuffer commands =
      Open(std::ranges::any_of(resources, [&](const UploadStamp* stamp) { return stamp->interval == m_interval; }));
  for (UploadStamp* stamp : resources) *stamp = {.interval = m_interval};
  return commands;
}

// After a write of 0 to 256, one of 256 to 512 needs no barrier and widens the range to 0 to 512.
// Gaps between writes count as written, which can only cost an extra barrier.
vk::CommandBuffer Uploader::TouchRange(UploadStamp& buffer, vk::DeviceSize offset, vk::DeviceSize size) {
  const vk::DeviceSize end = offset + size;
  // An empty range marks a stamp that something other than ranged writes touched.
  const bool isApart =
      buffer.writtenBegin < buffer.writtenEnd && (end <= buffer.writtenBegin || offset >= buffer.writtenEnd);
  const vk::CommandBuffer commands = Open(buffer.interval == m_interval && !isApart);
  // Checked again because Open may have begun a new interval, where the old range no longer
  // counts.
  if (buffer.interval == m_interval && isApart) {
    buffer.writtenBegin = std::min(buffer.writtenBegin, offset);
    buffer.writtenEnd = std::max(buffer.writtenEnd, end);
  } else {
    buffer = {.interval = m_interval, .writtenBegin = offset, .writtenEnd = end};
  }
  return commands;
}

vk::CommandBuffer Uploader::AfterAll() {
  const vk::CommandBuffer commands = Open(true);
  // Set after Open, which clears it; the next Open then records a barrier whatever the stamps say.
  m_untracked = true;
  ++m_untrackedCount;
  return commands;
}

uint64_t Uploader::GetDeviceEpoch() const { return m_backend.queue.GetSubmissionCount() + m_untrackedCount; }

vk::CommandBuffer Uploader::Open(bool needsBarrier) {
  if (!m_commands) {
    m_commands = m_backend.queue.BeginCommands();
    // Stamps say nothing about work submitted earlier, so a new command buffer starts behind a
    // barrier.
    needsBarrier = true;
  }
  if (m_commands && (needsBarrier || m_untracked)) {
    RecordFullBarrier(m_commands);
    ++m_interval;
    m_untracked = false;
  }
  return m_commands;
}

void Uploader::SubmitCommands() {
  if (m_commands) m_backend.queue.Submit(std::exchange(m_commands, nullptr));
  m_stagedBytes = 0;
}

void Uploader::Submit() {
  SubmitCommands();
  // Retired, not destroyed: the device may still be reading the chunks.
  if (!m_staging.empty()) m_backend.Retire(std::exchange(m_staging, {}));
}

void Uploader::Finish() {
  SubmitCommands();
  m_backend.queue.WaitIdle();
  m_staging.clear();
}

}  // namespace gfx
