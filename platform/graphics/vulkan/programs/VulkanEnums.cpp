#include "graphics/vulkan/programs/VulkanEnums.h"

namespace gfx {
namespace {

template <class Value, size_t kCount, class Enum>
constexpr Value Lookup(const Value (&table)[kCount], Enum index) {
  return table[static_cast<size_t>(index)];
}

}  // namespace

vk::ShaderStageFlagBits ToVulkan(vShader::Stage stage) {
  using enum vk::ShaderStageFlagBits;
  constexpr vk::ShaderStageFlagBits kStages[vShader::kStageCount] = {
      eVertex,          eFragment,   eGeometry,  eTessellationControl, eTessellationEvaluation,
      eCompute,         eRaygenKHR,  eAnyHitKHR, eClosestHitKHR,       eMissKHR,
      eIntersectionKHR, eCallableKHR};
  return Lookup(kStages, stage);
}

vk::ShaderStageFlags ToStageFlags(uint32_t stageMask) {
  vk::ShaderStageFlags flags;
  for (uint32_t stage = 0; stage < vShader::kStageCount; ++stage) {
    if (stageMask >> stage & 1) flags |= ToVulkan(static_cast<vShader::Stage>(stage));
  }
  return flags;
}

vk::DescriptorType ToDescriptorType(ResourceType type) {
  using enum vk::DescriptorType;
  constexpr vk::DescriptorType kTypes[] = {
      eUniformBuffer,           eCombinedImageSampler, eSampledImage,       eSampler,
      eUniformTexelBuffer,      eStorageImage,         eStorageTexelBuffer, eStorageBuffer,
      eAccelerationStructureKHR};
  return Lookup(kTypes, type);
}

vk::ImageViewType ToViewType(const TextureShape& shape) {
  using Type = vk::ImageViewType;
  switch (shape.dimension) {
    case TextureShape::Dimension::Line: return shape.arrayed ? Type::e1DArray : Type::e1D;
    case TextureShape::Dimension::Volume: return Type::e3D;
    case TextureShape::Dimension::Cube: return shape.arrayed ? Type::eCubeArray : Type::eCube;
    case TextureShape::Dimension::Plane: break;
  }
  return shape.arrayed ? Type::e2DArray : Type::e2D;
}

NumericKind ToNumericKind(NumericType type) {
  using enum NumericKind;
  constexpr NumericKind kKinds[] = {Float, Int, UInt, Double, Float};
  return Lookup(kKinds, type);
}

vk::BlendFactor ToVulkan(vBlendState::Factor factor) {
  using enum vk::BlendFactor;
  // clang-format off
  constexpr vk::BlendFactor kFactors[] = {
      eZero,          eOne,
      eSrcColor,      eOneMinusSrcColor,
      eSrcAlpha,      eOneMinusSrcAlpha,
      eDstColor,      eOneMinusDstColor,
      eDstAlpha,      eOneMinusDstAlpha,
      eConstantColor, eOneMinusConstantColor,
      eSrc1Color,     eOneMinusSrc1Color,
      eSrc1Alpha,     eOneMinusSrc1Alpha,
  };
  // clang-format on
  return Lookup(kFactors, factor);
}

vk::BlendOp ToVulkan(vBlendState::Op op) {
  using enum vk::BlendOp;
  constexpr vk::BlendOp kOps[] = {eAdd, eSubtract, eReverseSubtract, eMin, eMax};
  return Lookup(kOps, op);
}

vk::LogicOp ToVulkan(vBlendState::LogicOp op) {
  using enum vk::LogicOp;
  constexpr vk::LogicOp kOps[] = {eClear, eSet, eCopy, eCopyInverted, eNoOp,       eInvert,    eAnd,       eNand,
                                  eOr,    eNor, eXor,  eEquivalent,   eAndReverse, eOrReverse, eOrInverted};
  return Lookup(kOps, op);
}

vk::StencilOp ToVulkan(vDepthStencilState::StencilOp op) {
  using enum vk::StencilOp;
  constexpr vk::StencilOp kOps[] = {
      eKeep, eZero, eReplace, eIncrementAndClamp, eDecrementAndClamp, eInvert, eIncrementAndWrap, eDecrementAndWrap};
  return Lookup(kOps, op);
}

vk::CullModeFlags ToVulkan(vRasterizerState::CullMode mode) {
  using enum vk::CullModeFlagBits;
  constexpr vk::CullModeFlagBits kModes[] = {eNone, eFront, eBack};
  return Lookup(kModes, mode);
}

Topology ToVulkan(vGeometryTopology::Type topology) {
  using enum vk::PrimitiveTopology;
  constexpr Topology kTopologies[] = {{ePointList, 1, false},   {eLineList, 2, false},     {eLineStrip, 2, true},
                                      {eLineStrip, 2, true},    {eTriangleList, 3, false}, {eTriangleStrip, 3, true},
                                      {eTriangleStrip, 3, true}};
  return Lookup(kTopologies, topology);
}

}  // namespace gfx
