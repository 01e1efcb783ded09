#pragma once

#include <array>

#include "graphics/vSampler.h"
#include "graphics/vulkan/Vulkan.h"

namespace gfx {

class Device;

vk::CompareOp ToVulkan(vCompareFunc function);

/// What a sampler handle names. Vulkan wants the sampler to suit the shader and the texture, so it has variants.
class Sampler {
 public:
  explicit Sampler(const vSampler::Desc& desc = {}) : m_desc(desc) {}

  /// `compare` is for shadow samplers; without `filterable` it takes the nearest texel. Null when memory has run out.
  vk::Sampler Get(const Device& device, bool compare, bool filterable);

 private:
  vSampler::Desc m_desc;
  std::array<std::array<vk::UniqueSampler, 2>, 2> m_variants;
};

}  // namespace gfx
