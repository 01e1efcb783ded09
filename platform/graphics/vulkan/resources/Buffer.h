#pragma once

#include <cstddef>
#include <map>
#include <memory>

#include "graphics/vBuffer.h"
#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/device/MemoryAllocator.h"
#include "graphics/vulkan/device/Uploader.h"
#include "graphics/vulkan/resources/Formats.h"

namespace gfx {

class Backend;

/// A Vulkan buffer with its memory. It allows every use that the device knows, device addresses included.
class Buffer {
 public:
  /// Null, after a log line unless a failure of memory is to be silent, when memory has run out. The contents are
  /// undefined. A size of 0 is allowed.
  static std::unique_ptr<Buffer> Create(Backend& backend, vk::DeviceSize size, MemoryUsage usage,
                                        vk::DeviceSize alignment = 1, FailureReport report = FailureReport::Logged);

  vk::Buffer Get() const { return *m_buffer; }
  /// As asked for. The Vulkan buffer is a little larger, and never empty.
  vk::DeviceSize GetSize() const { return m_size; }
  vk::DeviceAddress GetAddress() const { return m_address; }
  /// Null when the host cannot reach the memory.
  std::byte* GetMapped() const { return m_memory.GetMapped(); }
  UploadStamp* GetUploadStamp() { return &m_uploadStamp; }
  /// Whether no work of the device can have touched the buffer yet, nor will before what the host writes now.
  bool IsUnseenByDevice(const Uploader& uploader) const {
    return m_uploadStamp.interval == 0 && uploader.GetDeviceEpoch() == m_madeAtEpoch;
  }

  /// The whole buffer as texels; null when it holds none.
  vk::BufferView GetTexelView(const Device& device, vk::Format format, uint32_t texelSize);

 private:
  Allocation m_memory;
  vk::UniqueBuffer m_buffer;
  std::map<vk::Format, vk::UniqueBufferView> m_views;
  vk::DeviceSize m_size = 0;
  vk::DeviceAddress m_address = 0;
  UploadStamp m_uploadStamp;
  uint64_t m_madeAtEpoch = 0;
};

/// What a buffer handle names.
struct BufferRecord {
  std::unique_ptr<Buffer> storage;  ///< Never null; replaced by a resize.
  vBuffer::ElementFormat elementFormat = vBuffer::ElementFormat::Default;

  /// The buffer as a texture buffer for a shader that reads numbers of the given kind.
  vk::BufferView GetTexelView(const Device& device, NumericKind kind) const;
};

}  // namespace gfx
