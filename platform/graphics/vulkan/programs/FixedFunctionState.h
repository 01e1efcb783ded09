#pragma once

#include <cstdint>
#include <vector>

#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/programs/VulkanEnums.h"

namespace gfx {

class Device;
struct RenderStates;
struct TargetFormats;

/// All of a graphics pipeline's description but its shaders, vertex input and layout. What the device cannot do is
/// left out. So are the states that Vulkan has no portable form of: polygon smoothing, turning multisampling off,
/// variable-rate shading and the representative fragment test.
class FixedFunctionState {
 public:
  struct ShaderTraits {
    bool tessellates = false;
    uint32_t writtenAttachments = 0;  ///< The others keep their contents.
    bool alphaToCoverage = false;     ///< Asked for, and the fragment stage has an alpha to give.
  };

  FixedFunctionState(const Device& device, const RenderStates& states, const TargetFormats& target,
                     const Topology& topology, const ShaderTraits& shaders);
  FixedFunctionState(const FixedFunctionState&) = delete;

  /// Points into this object.
  vk::GraphicsPipelineCreateInfo Describe() const;

 private:
  void SetRasterizer(const Device& device, const vRasterizerState::Desc& desc);
  void SetLines(const Device& device, const vRasterizerState::Desc& desc);
  void SetDepthStencil(const vDepthStencilState::Desc& desc, const TargetFormats& target);
  void SetBlend(const Device& device, const RenderStates& states, const TargetFormats& target, uint32_t written);

  vk::PipelineInputAssemblyStateCreateInfo m_assembly;
  vk::PipelineTessellationDomainOriginStateCreateInfo m_domainOrigin{vk::TessellationDomainOrigin::eLowerLeft};
  vk::PipelineTessellationStateCreateInfo m_tessellation;
  vk::PipelineViewportStateCreateInfo m_viewport{{}, 1, nullptr, 1, nullptr};
  vk::PipelineRasterizationStateCreateInfo m_rasterizer;
  vk::PipelineRasterizationLineStateCreateInfoEXT m_lines;
  vk::PipelineRasterizationConservativeStateCreateInfoEXT m_conservative{
      {}, vk::ConservativeRasterizationModeEXT::eOverestimate};
  vk::PipelineMultisampleStateCreateInfo m_multisample;
  vk::PipelineDepthStencilStateCreateInfo m_depthStencil;
  std::vector<vk::PipelineColorBlendAttachmentState> m_attachments;
  vk::PipelineColorBlendStateCreateInfo m_blend;
  vk::PipelineDynamicStateCreateInfo m_dynamic;
  vk::PipelineRenderingCreateInfo m_formats;
};

}  // namespace gfx
