#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "graphics/vulkan/Vulkan.h"

namespace gfx {

class Instance;

/// The features that are switched on: all that the device has, but for those that only cost time. The features of an
/// absent extension are all false.
struct DeviceFeatures {
  vk::PhysicalDeviceFeatures core;
  vk::PhysicalDeviceVulkan11Features vulkan11;
  vk::PhysicalDeviceVulkan12Features vulkan12;
  vk::PhysicalDeviceVulkan13Features vulkan13;
  vk::PhysicalDeviceCustomBorderColorFeaturesEXT customBorderColor;
  vk::PhysicalDeviceLineRasterizationFeaturesEXT lineRasterization;
  vk::PhysicalDeviceAccelerationStructureFeaturesKHR accelerationStructure;
  vk::PhysicalDeviceRayTracingPipelineFeaturesKHR rayTracingPipeline;
  vk::PhysicalDeviceMultiDrawFeaturesEXT multiDraw;
  vk::PhysicalDevicePipelineRobustnessFeaturesEXT pipelineRobustness;
  bool swapchain = false;
  bool conservativeRasterization = false;
  bool sparseTextures = false;
};

/// The chosen GPU and its one queue, which does graphics, compute and transfers.
class Device {
 public:
  /// Null, after a log line that says what each GPU lacks, when none will do.
  static std::unique_ptr<Device> Create(const Instance& instance);

  vk::Device Get() const { return *m_device; }
  const vk::Device* operator->() const { return &*m_device; }
  vk::PhysicalDevice GetPhysical() const { return m_physical; }
  vk::Queue GetQueue() const { return m_queue; }
  uint32_t GetQueueFamily() const { return m_queueFamily; }

  const DeviceFeatures& GetFeatures() const { return m_features; }
  /// Tests turn features off to try what a lesser device does, while nothing is being recorded.
  DeviceFeatures& LowerFeatures() { return m_features; }
  const vk::PhysicalDeviceProperties& GetProperties() const { return m_properties; }
  const vk::PhysicalDeviceLimits& GetLimits() const { return m_properties.limits; }
  uint32_t GetMaxMultiviewViews() const { return m_maxMultiviewViews; }
  vk::DeviceSize GetMaxAllocationSize() const { return m_maxAllocationSize; }
  /// The most draws of one direct multi-draw; 0 without them.
  uint32_t GetMaxMultiDrawCount() const { return m_features.multiDraw.multiDraw ? m_maxMultiDrawCount : 0; }
  bool HasRayTracing() const { return m_features.rayTracingPipeline.rayTracingPipeline; }
  /// What images of the format can do.
  vk::FormatFeatureFlags GetFormatFeatures(vk::Format format) const;
  /// What a client's pipeline chains to its description: the strictest bounds on its reads of buffers and images that
  /// the device has, a second fence behind the checks of the client's code. Null where the device cannot choose them
  /// for one pipeline.
  const vk::PipelineRobustnessCreateInfoEXT* GetClientRobustness() const {
    return m_hasClientRobustness ? &m_clientRobustness : nullptr;
  }
  /// The name of an attached tool that shows markers.
  std::optional<std::string> FindDebugger() const;

 private:
  bool Open(const Instance& instance);
  void ChooseClientRobustness();

  vk::PhysicalDevice m_physical;
  vk::UniqueDevice m_device;
  vk::Queue m_queue;
  uint32_t m_queueFamily = 0;
  uint32_t m_maxMultiviewViews = 0;
  vk::DeviceSize m_maxAllocationSize = 0;
  uint32_t m_maxMultiDrawCount = 0;
  DeviceFeatures m_features;
  vk::PipelineRobustnessCreateInfoEXT m_clientRobustness;
  bool m_hasClientRobustness = false;
  vk::PhysicalDeviceProperties m_properties;
};

}  // namespace gfx
