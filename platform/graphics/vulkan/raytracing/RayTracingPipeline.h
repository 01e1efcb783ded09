#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "graphics/vShaderPipeline.h"
#include "graphics/vulkan/Vulkan.h"

namespace gfx {

class Backend;
class ShaderStages;
struct CompiledShader;

/// The Vulkan pipeline of a ray-tracing program. All geometry is triangles, so intersection shaders are left out.
struct RayTracingPipeline {
  /// `stages` are those of `shaders`, in the same order. Without a pipeline, after a log line, on failure.
  static RayTracingPipeline Create(Backend& backend, const vShaderPipeline::Desc& desc,
                                   std::span<const CompiledShader* const> shaders, const ShaderStages& stages,
                                   vk::PipelineLayout layout);

  vk::UniquePipeline pipeline;
  /// The handle of each shader group, by the numbers of vSBT. That of a group without shaders is all zero.
  std::vector<std::vector<std::byte>> groupHandles;
};

}  // namespace gfx
