/*
 * Holds the storage for Vulkan's dynamically loaded functions, and turns failed results into
 * logged refusals.
 */
#include "graphics/vulkan/Vulkan.h"

#include <string>

#include "graphics/vulkan/Refusal.h"

// Must stand in exactly one source file, or linking fails.
VULKAN_HPP_DEFAULT_DISPATCH_LOADER_DYNAMIC_STORAGE

namespace gfx {
namespace {

std::string Describe(vk::Result result) {
  switch (result) {
    case vk::Result::eErrorOutOfHostMemory: return "out of host memory";
    case vk::Result::eErrorOutOfDeviceMemory: return "out of device memory";
    case vk::Result::eErrorDeviceLost: return "the device is lost";
    case vk::Result::eErrorIncompatibleDriver: return "no compatible driver";
    case vk::Result::eErrorSurfaceLostKHR: return "the window is gone";
    default: return "Vulkan result " + std::to_string(static_cast<int>(result));
  }
}

}  // namespace

bool Check(vk::Result result, const char* action) {
  // Other non-error codes, such as `eIncomplete` or `eSuboptimalKHR`, also count as failures here
  // and are logged.
  if (result == vk::Result::eSuccess) return true;
  Refuse("could not %s: %s", action, Describe(result).c_str());
  return false;
}

}  // namespace gfx
