/*
 * Turns linked stages into shader modules and the create infos that refer to them; since it owns
 * the modules, it must outlive the pipeline's creation.
 */
#include "graphics/vulkan/programs/ShaderStages.h"

#include "graphics/vulkan/device/Device.h"
#include "graphics/vulkan/programs/VulkanEnums.h"

namespace gfx {

bool ShaderStages::Add(LinkedStage stage, const vk::SpecializationInfo* specialization) {
  // Read first, because the next line moves the stage away.
  const vk::ShaderStageFlagBits stageBit = ToVulkan(stage.stage);
  const SpirvWords words = FinishStage(std::move(stage), m_pushLayout, m_multiview);
  if (words.empty()) return false;
  auto module = Checked(m_device->createShaderModuleUnique({{}, words}), "create a shader module");
  if (!module) return false;
  m_stages.emplace_back(vk::PipelineShaderStageCreateFlags(), stageBit, *module, "main", specialization);
  m_modules.push_back(std::move(module));
  return true;
}

}  // namespace gfx
