/*
 * Starts Vulkan 1.3 with whichever surface and debug extensions are available, and counts what the
 * validation layer reports. Create loads the entry points that need no instance, checks for the
 * layer if validation was asked for, picks the extensions, creates the instance, and then loads
 * the instance's own entry points, which the messenger needs. From then on the messenger calls
 * OnValidationMessage, which logs each message and adds to a count that belongs to the process,
 * not to one instance.
 */
#include "graphics/vulkan/device/Instance.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <vector>

#include "graphics/vulkan/Refusal.h"
#include "kernel/vLog.h"

namespace gfx {
namespace {

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";
constexpr const char* kSurfaceExtensions[] = {VK_KHR_SURFACE_EXTENSION_NAME, "VK_KHR_xcb_surface",
                                              "VK_KHR_xlib_surface", "VK_KHR_wayland_surface"};

// Atomic because the layer calls back on whichever thread made the Vulkan call.
std::atomic<uint32_t> s_validationMessages = 0;

VKAPI_ATTR VkBool32 VKAPI_CALL OnValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                                   VkDebugUtilsMessageTypeFlagsEXT,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
  ++s_validationMessages;
  ZUN::LogDefault(ZUN::kLogWarning, "Vulkan validation : %s", data->pMessage);
  // False lets the Vulkan call that caused the message go on; true would ask the layer to abort
  // it.
  return VK_FALSE;
}

bool HasValidationLayer() {
  return std::ranges::any_of(Checked(vk::enumerateInstanceLayerProperties(), "list the Vulkan layers"),
                             [](const auto& layer) { return std::string_view(layer.layerName) == kValidationLayer; });
}

vk::UniqueDebugUtilsMessengerEXT CreateMessenger(vk::Instance instance) {
  using Severity = vk::DebugUtilsMessageSeverityFlagBitsEXT;
  const vk::DebugUtilsMessengerCreateInfoEXT info({}, Severity::eWarning | Severity::eError,
                                                  vk::DebugUtilsMessageTypeFlagBitsEXT::eValidation,
                                                  OnValidationMessage);
  return Checked(instance.createDebugUtilsMessengerEXTUnique(info), "listen to the validation layer");
}

}  // namespace

std::unique_ptr<Instance> Instance::Create(bool validation) {
  VULKAN_HPP_DEFAULT_DISPATCHER.init(vkGetInstanceProcAddr);
  if (validation && !HasValidationLayer()) {
    Refuse("validation was asked for, but its layer is missing. Install vulkan-validationlayers.");
    return nullptr;
  }

  const auto available = Checked(vk::enumerateInstanceExtensionProperties(), "list the Vulkan extensions");
  std::vector<const char*> extensions;
  const auto enable = [&](const char* name) {
    const bool found = std::ranges::any_of(
        available, [&](const auto& entry) { return std::string_view(entry.extensionName) == name; });
    if (found) extensions.push_back(name);
    return found;
  };

  auto instance = std::make_unique<Instance>();
  // `|=` does not short-circuit, so each name is tried, and a single one found sets the flag.
  for (const char* name : kSurfaceExtensions) instance->m_hasSurfaces |= enable(name);
  instance->m_hasDebugLabels = enable(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);

  const vk::ApplicationInfo application(nullptr, 0, "vrender", 0, VK_API_VERSION_1_3);
  const auto checks = vk::ValidationFeatureEnableEXT::eSynchronizationValidation;
  // The layer's cache would be a file shared by every process of the user.
  const auto noCache = vk::ValidationFeatureDisableEXT::eShaderValidationCache;
  const vk::ValidationFeaturesEXT validationFeatures(checks, noCache);
  vk::InstanceCreateInfo info({}, &application);
  if (validation) {
    // Added without `enable`, because `available` was listed without naming a layer and so leaves
    // out extensions that only the layer provides.
    extensions.push_back(VK_EXT_VALIDATION_FEATURES_EXTENSION_NAME);
    info.setPEnabledLayerNames(kValidationLayer).setPNext(&validationFeatures);
  }
  // Comes after the last push_back: the info keeps a pointer into the vector, which growth could
  // move.
  info.setPEnabledExtensionNames(extensions);

  auto created = vk::createInstanceUnique(info);
  if (!Check(created.result, "start Vulkan 1.3")) {
    Refuse("install the Vulkan driver of your GPU, or mesa-vulkan-drivers to render in software.");
    return nullptr;
  }
  instance->m_instance = std::move(created.value);
  // Loads the functions that need an instance. Creating the messenger before this would call
  // through a pointer not yet loaded.
  VULKAN_HPP_DEFAULT_DISPATCHER.init(instance->Get());
  if (validation && instance->m_hasDebugLabels) instance->m_messenger = CreateMessenger(instance->Get());
  return instance;
}

uint32_t Instance::GetValidationMessageCount() { return s_validationMessages; }

}  // namespace gfx
