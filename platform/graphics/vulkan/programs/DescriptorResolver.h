#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/vStateCommands.h"
#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/spirv/StageLinker.h"

namespace gfx {

class Backend;

/// The pass's, the material's and the samplers.
using SetHandles = std::array<handletd<vDescriptorSet>, kStateDescriptorSets>;

/// One element of a binding. Equal descriptors mean the same thing also across frames: Vulkan may give a new object
/// the value of a destroyed one, but then `handles` or `address` differs.
struct Descriptor {
  vk::ImageView view;
  vk::Sampler sampler;
  vk::Buffer buffer;
  vk::BufferView texels;
  vk::AccelerationStructureKHR structure;
  vk::DeviceAddress address = 0;
  vk::DeviceSize range = 0;
  std::array<uint32_t, 2> handles{};  ///< The engine's: of the resource and of its sampler.

  bool operator==(const Descriptor&) const = default;
};

/// Looks up what the sets hold for a resource now, and appends a descriptor for each element. What is missing, deleted
/// or not of the declared type gets a placeholder, and so does a buffer that holds less than a client's block needs
/// (ProgramResource::leastBytes). False when the draw cannot be made: memory has run out, or a client's block needs
/// more than the placeholder holds too.
bool ResolveDescriptors(Backend& backend, const SetHandles& sets, const ProgramResource& resource,
                        std::vector<Descriptor>& descriptors);

}  // namespace gfx
