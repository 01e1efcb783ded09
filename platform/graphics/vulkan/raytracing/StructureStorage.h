#pragma once

#include <memory>
#include <span>
#include <vector>

#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/device/DeferredDeleter.h"
#include "graphics/vulkan/resources/Buffer.h"

namespace gfx {

/// A Vulkan acceleration structure with its memory. It is built once: a new build makes a new one, so frames in flight
/// keep theirs.
class StructureStorage {
 public:
  using Pointer = std::shared_ptr<StructureStorage>;

  struct Input {
    vk::AccelerationStructureGeometryKHR geometry;  ///< Triangles or instances.
    uint32_t primitiveCount = 0;
  };

  /// Records one build for each input. Where memory has run out, the result is null.
  static std::vector<Pointer> Build(Backend& backend, vk::CommandBuffer commands, std::span<const Input> inputs,
                                    bool fastTrace, vk::DeviceSize scratchAlignment);

  /// Whether the device has said how small the structure can be made. False for a copy.
  bool CanCompact(const Backend& backend) const;
  /// Records a copy, compacted if that is possible yet. Null when memory has run out.
  Pointer Copy(Backend& backend, vk::CommandBuffer commands) const;

  vk::AccelerationStructureKHR Get() const { return *m_structure; }
  vk::DeviceAddress GetAddress() const { return m_address; }

  /// Of a top-level structure: those that its instances point to.
  std::vector<Pointer> children;

 private:
  static Pointer Allocate(Backend& backend, vk::AccelerationStructureTypeKHR type, vk::DeviceSize size);
  static void QueryCompactedSizes(Backend& backend, vk::CommandBuffer commands, std::span<const Pointer> structures);

  vk::AccelerationStructureTypeKHR m_type{};
  std::unique_ptr<Buffer> m_buffer;
  vk::UniqueAccelerationStructureKHR m_structure;
  vk::DeviceAddress m_address = 0;

  std::shared_ptr<vk::UniqueQueryPool> m_sizeQueries;  // shared by those built together
  uint32_t m_sizeQuery = 0;
  FrameIndex m_builtIn = 0;
};

}  // namespace gfx
