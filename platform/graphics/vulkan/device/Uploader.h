#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "graphics/vulkan/Vulkan.h"

namespace gfx {

class Backend;
class Buffer;

/// When a resource was last touched by an upload. Every buffer and image has one.
struct UploadStamp {
  uint64_t interval = 0;
  /// The bytes that copies into the buffer wrote in that interval, when nothing else touched it there. Writes to
  /// bytes outside them need no barrier, which lets the many streams that share a buffer upload in one stretch.
  vk::DeviceSize writtenBegin = 0;
  vk::DeviceSize writtenEnd = 0;
};

/// Records the GPU work of resource calls. It runs after all that was submitted before, and ahead of the render
/// commands submitted next.
class Uploader {
 public:
  struct Staging {
    vk::Buffer buffer;
    vk::DeviceSize offset = 0;
    std::byte* data = nullptr;  ///< Null when memory has run out.
  };

  explicit Uploader(Backend& backend);
  ~Uploader();

  /// Host memory to copy from, aligned for any texel. Record the copy before staging anything else.
  Staging Stage(vk::DeviceSize size);
  /// The command buffer for work on the given resources, behind a barrier if earlier uploads touched one of them.
  /// Null when memory has run out.
  vk::CommandBuffer Touch(std::initializer_list<UploadStamp*> resources);
  /// The same for a copy that writes `size` bytes of a buffer from `offset` on, and touches no other resource but
  /// its staging memory.
  vk::CommandBuffer TouchRange(UploadStamp& buffer, vk::DeviceSize offset, vk::DeviceSize size);
  /// The command buffer for work on any resources: it comes after all uploads so far, and before all later ones.
  vk::CommandBuffer AfterAll();
  /// Changes with every submission and every call of AfterAll. A resource made at the same count whose stamp is
  /// untouched has been given to no work of the device, so the host may write its memory directly.
  uint64_t GetDeviceEpoch() const;

  void Submit();
  /// Submits, and waits until the device is idle.
  void Finish();

 private:
  vk::CommandBuffer Open(bool needsBarrier);
  void SubmitCommands();

  Backend& m_backend;
  vk::CommandBuffer m_commands;
  uint64_t m_interval = 1;   // counts the stretches between barriers
  bool m_untracked = false;  // this one holds work on unnamed resources
  uint64_t m_untrackedCount = 0;
  std::vector<std::unique_ptr<Buffer>> m_staging;
  vk::DeviceSize m_stagingUsed = 0;  // of the last one
  vk::DeviceSize m_stagedBytes = 0;
};

}  // namespace gfx
