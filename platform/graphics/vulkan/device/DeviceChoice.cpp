/*
 * Picks the GPU to render with. Each one is first matched against the environment variable, then
 * tested for what the back-end needs, and the best ranked of those left is returned. The reasons
 * for passing over the others are gathered along the way and reported only if none is left.
 */
#include "graphics/vulkan/device/DeviceChoice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "graphics/vulkan/Refusal.h"
#include "host/ZEKEnvironment.h"

namespace gfx {
namespace {

// Holds either an index or a part of the name, see Matches.
constexpr const char* kDeviceVariable = "VRENDER_DEVICE";

/// Lower is better.
ptrdiff_t Rank(vk::PhysicalDevice device) {
  using enum vk::PhysicalDeviceType;
  // The position is the rank: 0 for a discrete GPU, 4 for a CPU. An unlisted type gets 5, behind
  // the rest.
  constexpr std::array kPreference = {eDiscreteGpu, eIntegratedGpu, eVirtualGpu, eOther, eCpu};
  return std::ranges::find(kPreference, device.getProperties().deviceType) - kPreference.begin();
}

/// Null for a usable device.
const char* FindWhatIsLacking(vk::PhysicalDevice device) {
  // Comes first, as the feature query below uses a record that an older device need not know.
  if (device.getProperties().apiVersion < VK_API_VERSION_1_3) return "Vulkan 1.3";
  if (!FindQueueFamily(device)) return "a graphics queue";

  // Everything else that the back-end relies on is part of Vulkan 1.3.
  const auto chain = device.getFeatures2<vk::PhysicalDeviceFeatures2, vk::PhysicalDeviceVulkan12Features>();
  if (!chain.get<vk::PhysicalDeviceFeatures2>().features.independentBlend) return "independentBlend";
  if (!chain.get<vk::PhysicalDeviceVulkan12Features>().scalarBlockLayout) return "scalarBlockLayout";
  return nullptr;
}

// Digits alone mean an index, so "1" selects device 1 and not a name with a 1 in it. Otherwise any
// part of the name will do, whatever its case: "gpu" finds "Big GPU 2".
bool Matches(std::string_view wanted, size_t index, std::string_view name) {
  if (std::ranges::all_of(wanted, [](unsigned char c) { return std::isdigit(c); })) {
    // An empty wish passes the digit test too and matches each device.
    return wanted.empty() || wanted == std::to_string(index);
  }
  const auto sameLetter = [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); };
  return std::search(name.begin(), name.end(), wanted.begin(), wanted.end(), sameLetter) != name.end();
}

}  // namespace

std::optional<uint32_t> FindQueueFamily(vk::PhysicalDevice device) {
  // Transfers need no flag of their own, since Vulkan implies them for such a family.
  constexpr vk::QueueFlags kNeeded = vk::QueueFlagBits::eGraphics | vk::QueueFlagBits::eCompute;
  const auto families = device.getQueueFamilyProperties();
  for (uint32_t i = 0; i < families.size(); ++i) {
    // Compares with the whole mask, because a nonzero result would also let a compute-only family
    // through.
    if ((families[i].queueFlags & kNeeded) == kNeeded) return i;
  }
  return std::nullopt;
}

vk::PhysicalDevice ChoosePhysicalDevice(vk::Instance instance) {
  const char* variable = ZEKGetEnv(kDeviceVariable);
  const std::string wanted = variable ? variable : "";
  const auto devices = Checked(instance.enumeratePhysicalDevices(), "list the GPUs");

  vk::PhysicalDevice best;
  std::string passedOver;
  for (size_t i = 0; i < devices.size(); ++i) {
    const std::string name = devices[i].getProperties().deviceName.data();
    const std::string label = " Device " + std::to_string(i) + ", " + name + ", ";
    if (!Matches(wanted, i, name)) {
      passedOver += label + "is not the one that " + kDeviceVariable + " names.";
    } else if (const char* lacking = FindWhatIsLacking(devices[i])) {
      // Strictly less, so the first listed wins a tie: of integrated, discrete, discrete, device 1
      // is taken.
      passedOver += label + "lacks " + lacking + ".";
    } else if (!best || Rank(devices[i]) < Rank(best)) {
      best = devices[i];
    }
  }
  if (!best) {
    // The reasons go in as an argument, so a percent sign in a device name is not read as a
    // format.
    Refuse(
        "no usable device. Install a Vulkan 1.3 driver for your GPU, or mesa-vulkan-drivers to render in software.%s",
        passedOver.c_str());
  }
  return best;
}

}  // namespace gfx
