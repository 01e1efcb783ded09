/*
 * Opens the chosen GPU as a logical device with one queue and records what it can do. Create picks
 * the GPU, then Open lets an Extensions object collect names and link feature records that live
 * inside m_features. One query fills those records, some are cleared, and the same chain is handed
 * to device creation, so what GetFeatures reports is also what was enabled. That order matters: a
 * record cleared after creation would still be on in the device. The bounds checks for client
 * pipelines are chosen last, from the features found before.
 */
#include "graphics/vulkan/device/Device.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "graphics/vulkan/device/DeviceChoice.h"
#include "graphics/vulkan/device/Instance.h"

namespace gfx {
namespace {

/// Gathers the extensions to enable, and chains their feature records.
class Extensions {
 public:
  explicit Extensions(vk::PhysicalDevice device)
      : m_available(Checked(device.enumerateDeviceExtensionProperties(), "list the device's extensions")) {}

  /// Enables all of them or none.
  bool Enable(std::initializer_list<const char*> names) {
    // The string_view makes this compare characters; two plain pointers would compare addresses.
    const auto isAvailable = [&](std::string_view name) {
      return std::ranges::any_of(m_available, [&](const auto& entry) { return name == entry.extensionName.data(); });
    };
    // With two of three names present, nothing is added and the caller gets false, so a group
    // never ends up half enabled.
    if (!std::ranges::all_of(names, isAvailable)) return false;
    m_enabled.insert(m_enabled.end(), names);
    return true;
  }

  // Puts each record at the head of the chain: after Chain(a, b, c) the order is c, b, a, then
  // whatever was there before. The records are linked and not copied, so they must stay in place
  // until the device is created.
  template <class... Features>
  void Chain(Features&... features) {
    ((features.pNext = std::exchange(m_chain, &features)), ...);
  }

  // Holds bare pointers, which stay valid because the callers pass string literals.
  const std::vector<const char*>& GetEnabled() const { return m_enabled; }
  void* GetChain() const { return m_chain; }

 private:
  std::vector<vk::ExtensionProperties> m_available;
  std::vector<const char*> m_enabled;
  void* m_chain = nullptr;
};

// Chains a record only once its extension is enabled. An unchained record is not touched by the
// query and keeps its default of false.
void SelectExtensions(const Instance& instance, Extensions& extensions, DeviceFeatures& features) {
  extensions.Chain(features.vulkan11, features.vulkan12, features.vulkan13);
  // Without surfaces the second half is not evaluated, so the swapchain extension is not enabled
  // at all.
  features.swapchain = instance.HasSurfaces() && extensions.Enable({VK_KHR_SWAPCHAIN_EXTENSION_NAME});
  // This extension has no feature record to chain, so the flag alone tells whether it is there.
  features.conservativeRasterization = extensions.Enable({VK_EXT_CONSERVATIVE_RASTERIZATION_EXTENSION_NAME});
  if (extensions.Enable({VK_EXT_CUSTOM_BORDER_COLOR_EXTENSION_NAME})) extensions.Chain(features.customBorderColor);
  if (extensions.Enable({VK_EXT_LINE_RASTERIZATION_EXTENSION_NAME})) extensions.Chain(features.lineRasterization);
  if (extensions.Enable({VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME, VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME,
                         VK_KHR_DEFERRED_HOST_OPERATIONS_EXTENSION_NAME})) {
    // Acceleration structures depend on deferred host operations, which have no feature record of
    // their own.
    extensions.Chain(features.accelerationStructure, features.rayTracingPipeline);
  }
  if (extensions.Enable({VK_EXT_MULTI_DRAW_EXTENSION_NAME})) extensions.Chain(features.multiDraw);
  // Only client pipelines ask for the second version of robust access; the others keep the first, which costs less.
  if (extensions.Enable({VK_EXT_PIPELINE_ROBUSTNESS_EXTENSION_NAME, VK_EXT_ROBUSTNESS_2_EXTENSION_NAME})) {
    extensions.Chain(features.pipelineRobustness);
  }
}

/// Robust access stays on: shaders and indirect draws may reach past the end of a buffer or image.
void DropCostlyFeatures(DeviceFeatures& features) {
  // Runs between the query and the creation of the device, as the chain points at these very
  // records. Addresses of buffers remain available; only their capture and multi-device variants
  // go.
  features.vulkan11.protectedMemory = false;
  features.vulkan12.bufferDeviceAddressCaptureReplay = false;
  features.vulkan12.bufferDeviceAddressMultiDevice = false;
  features.accelerationStructure.accelerationStructureCaptureReplay = false;
  features.rayTracingPipeline.rayTracingPipelineShaderGroupHandleCaptureReplay = false;
  features.rayTracingPipeline.rayTracingPipelineShaderGroupHandleCaptureReplayMixed = false;
}

}  // namespace

std::unique_ptr<Device> Device::Create(const Instance& instance) {
  auto device = std::make_unique<Device>();
  device->m_physical = ChoosePhysicalDevice(instance.Get());
  if (!device->m_physical || !device->Open(instance)) return nullptr;
  return device;
}

// Returns false only when the device cannot be created; Create then drops the half-filled object.
bool Device::Open(const Instance& instance) {
  const auto properties =
      m_physical.getProperties2<vk::PhysicalDeviceProperties2, vk::PhysicalDeviceVulkan11Properties>();
  m_properties = properties.get<vk::PhysicalDeviceProperties2>().properties;
  m_maxMultiviewViews = properties.get<vk::PhysicalDeviceVulkan11Properties>().maxMultiviewViewCount;
  m_maxAllocationSize = properties.get<vk::PhysicalDeviceVulkan11Properties>().maxMemoryAllocationSize;
  // Cannot be empty here: ChoosePhysicalDevice passes over a GPU for which the same search finds
  // nothing.
  m_queueFamily = *FindQueueFamily(m_physical);

  Extensions extensions(m_physical);
  SelectExtensions(instance, extensions, m_features);
  // The head of the chain is local, but the query writes through it into m_features. Only core is
  // a copy, so a core feature to be left off must be cleared in `features` as well.
  vk::PhysicalDeviceFeatures2 features({}, extensions.GetChain());
  m_physical.getFeatures2(&features);
  m_features.core = features.features;
  DropCostlyFeatures(m_features);
  if (m_features.multiDraw.multiDraw) {
    // The limit is asked for only with the feature, since its record belongs to the extension.
    m_maxMultiDrawCount = m_physical.getProperties2<vk::PhysicalDeviceProperties2, vk::PhysicalDeviceMultiDrawPropertiesEXT>()
                              .get<vk::PhysicalDeviceMultiDrawPropertiesEXT>()
                              .maxMultiDrawCount;
  }

  const vk::QueueFlags queueFlags = m_physical.getQueueFamilyProperties()[m_queueFamily].queueFlags;
  // Sparse images need the feature and also a queue that can bind their memory; either alone is
  // not enough.
  m_features.sparseTextures =
      m_features.core.sparseResidencyImage2D && (queueFlags & vk::QueueFlagBits::eSparseBinding);

  const float priority = 1;
  const vk::DeviceQueueCreateInfo queue({}, m_queueFamily, 1, &priority);
  // The plain feature pointer stays null because Vulkan forbids it beside a chained
  // PhysicalDeviceFeatures2.
  const vk::DeviceCreateInfo info({}, queue, {}, extensions.GetEnabled(), nullptr, &features);
  m_device = Checked(m_physical.createDeviceUnique(info), "open the device");
  if (!m_device) return false;

  // Loads the functions for this device, so that later calls go to it without the loader's
  // dispatch.
  VULKAN_HPP_DEFAULT_DISPATCHER.init(*m_device);
  m_queue = m_device->getQueue(m_queueFamily, 0);
  ChooseClientRobustness();
  return true;
}

void Device::ChooseClientRobustness() {
  using BufferBehaviour = vk::PipelineRobustnessBufferBehaviorEXT;
  using ImageBehaviour = vk::PipelineRobustnessImageBehaviorEXT;
  // Also taken when the extension is absent. GetClientRobustness then returns null.
  if (!m_features.pipelineRobustness.pipelineRobustness) return;
  // What the device supports decides, not what is enabled: a pipeline may ask for more than the device's default.
  const auto robustness2 = m_physical.getFeatures2<vk::PhysicalDeviceFeatures2, vk::PhysicalDeviceRobustness2FeaturesEXT>()
                               .get<vk::PhysicalDeviceRobustness2FeaturesEXT>();
  const bool buffers = robustness2.robustBufferAccess2;
  const bool images = robustness2.robustImageAccess2;
  if (!buffers && !images && !m_features.core.robustBufferAccess) return;
  // Buffers and images are graded apart. With robustBufferAccess2 but no robustImageAccess2,
  // buffers get the second version and images the first, if Vulkan 1.3 robustImageAccess is on.
  // The same buffer level serves storage buffers, uniform buffers and vertex input.
  const BufferBehaviour buffer = buffers ? BufferBehaviour::eRobustBufferAccess2 : BufferBehaviour::eRobustBufferAccess;
  m_clientRobustness = vk::PipelineRobustnessCreateInfoEXT(
      buffer, buffer, buffer,
      images ? ImageBehaviour::eRobustImageAccess2
             : (m_features.vulkan13.robustImageAccess ? ImageBehaviour::eRobustImageAccess : ImageBehaviour::eDeviceDefault));
  m_hasClientRobustness = true;
}

// Speaks for optimal tiling only; linear images and texel buffers may differ.
vk::FormatFeatureFlags Device::GetFormatFeatures(vk::Format format) const {
  return m_physical.getFormatProperties(format).optimalTilingFeatures;
}

std::optional<std::string> Device::FindDebugger() const {
  for (const auto& tool : Checked(m_physical.getToolProperties(), "list the attached tools")) {
    // The first tool that reports the tracing purpose wins. Its name is copied into the returned
    // string.
    if (tool.purposes & vk::ToolPurposeFlagBits::eTracing) return tool.name.data();
  }
  return std::nullopt;
}

}  // namespace gfx
