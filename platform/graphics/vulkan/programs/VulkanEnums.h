#pragma once

#include <cstdint>

#include "graphics/vBlendState.h"
#include "graphics/vDepthStencilState.h"
#include "graphics/vRasterizerState.h"
#include "graphics/vRstMesh.h"
#include "graphics/vShader.h"
#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/resources/Formats.h"
#include "graphics/vulkan/spirv/ShaderReflection.h"

// Vulkan's names for what pipelines are described with. Enumerators must be in range.
namespace gfx {

vk::ShaderStageFlagBits ToVulkan(vShader::Stage stage);
vk::ShaderStageFlags ToStageFlags(uint32_t stageMask);
vk::DescriptorType ToDescriptorType(ResourceType type);
vk::ImageViewType ToViewType(const TextureShape& shape);
NumericKind ToNumericKind(NumericType type);

vk::BlendFactor ToVulkan(vBlendState::Factor factor);
vk::BlendOp ToVulkan(vBlendState::Op op);
vk::LogicOp ToVulkan(vBlendState::LogicOp op);
vk::StencilOp ToVulkan(vDepthStencilState::StencilOp op);
vk::CullModeFlags ToVulkan(vRasterizerState::CullMode mode);

struct Topology {
  vk::PrimitiveTopology primitives;
  uint32_t verticesPerPrimitive;
  bool isStrip;
};
Topology ToVulkan(vGeometryTopology::Type topology);

}  // namespace gfx
