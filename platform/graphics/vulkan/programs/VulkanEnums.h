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

/// What a storage image of a format that its SPIR-V declares is read and written through: the one view format that
/// Vulkan pairs with it (through any other the device may read and write other texels), the engine's texture format
/// of that view, Undefined where the engine has none, and GLSL's name of it.
struct StorageFormat {
  vk::Format view = vk::Format::eUndefined;
  vTextureFormat::Type texture = vTextureFormat::Undefined;
  const char* glsl = "";
};
/// Of an spv::ImageFormat: empty for Unknown, which a view of any format serves, and for a number that names none.
StorageFormat ToStorageFormat(uint32_t format);
/// The format that a view of `view` is declared with in GLSL; empty where none is.
StorageFormat FindStorageFormat(vk::Format view);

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
