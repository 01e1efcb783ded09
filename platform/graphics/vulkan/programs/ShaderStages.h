#pragma once

#include <vector>

#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/spirv/StageLinker.h"

namespace gfx {

class Device;

/// The shader modules of a pipeline that is being made.
class ShaderStages {
 public:
  ShaderStages(const Device& device, const PushLayout& pushLayout, bool multiview = false)
      : m_device(device), m_pushLayout(pushLayout), m_multiview(multiview) {}

  /// False, after a log line, when the stage is not valid or memory has run out.
  bool Add(LinkedStage stage, const vk::SpecializationInfo* specialization = nullptr);
  const std::vector<vk::PipelineShaderStageCreateInfo>& Get() const { return m_stages; }

 private:
  const Device& m_device;
  PushLayout m_pushLayout;
  bool m_multiview;
  std::vector<vk::UniqueShaderModule> m_modules;
  std::vector<vk::PipelineShaderStageCreateInfo> m_stages;
};

}  // namespace gfx
