#pragma once

#include <cstdint>
#include <optional>

#include "graphics/vulkan/Vulkan.h"

namespace gfx {

/// The best usable GPU, or the one that VRENDER_DEVICE names. Null, after saying why each was passed over, when there
/// is none.
vk::PhysicalDevice ChoosePhysicalDevice(vk::Instance instance);

/// A queue family that does both graphics and compute.
std::optional<uint32_t> FindQueueFamily(vk::PhysicalDevice device);

}  // namespace gfx
