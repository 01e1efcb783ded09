/*
 * Translates the engine's enumerators to Vulkan's, mostly through tables indexed by the
 * enumerator's number. The order of each such table must therefore follow the engine's enum, and a
 * new enumerator needs its row at the same position. Storage formats are the exception: their
 * table follows SPIR-V's numbering, and can also be searched by view format.
 */
#include "graphics/vulkan/programs/VulkanEnums.h"

#include <algorithm>
#include <iterator>

#include <glslang/SPIRV/spirv.hpp>

namespace gfx {
namespace {

// The index is not checked, so an enumerator past the table would read beyond it. The value is
// returned as a copy, which lets callers keep their tables local.
template <class Value, size_t kCount, class Enum>
constexpr Value Lookup(const Value (&table)[kCount], Enum index) {
  return table[static_cast<size_t>(index)];
}

}  // namespace

vk::ShaderStageFlagBits ToVulkan(vShader::Stage stage) {
  using enum vk::ShaderStageFlagBits;
  // The declared size makes a surplus entry a compile error, but a missing one would silently
  // become zero, which is no stage at all.
  constexpr vk::ShaderStageFlagBits kStages[vShader::kStageCount] = {
      eVertex,          eFragment,   eGeometry,  eTessellationControl, eTessellationEvaluation,
      eCompute,         eRaygenKHR,  eAnyHitKHR, eClosestHitKHR,       eMissKHR,
      eIntersectionKHR, eCallableKHR};
  return Lookup(kStages, stage);
}

vk::ShaderStageFlags ToStageFlags(uint32_t stageMask) {
  vk::ShaderStageFlags flags;
  for (uint32_t stage = 0; stage < vShader::kStageCount; ++stage) {
    // Bit n stands for stage n: a mask of 0b11 gives eVertex and eFragment. Bits from kStageCount
    // on are ignored.
    if (stageMask >> stage & 1) flags |= ToVulkan(static_cast<vShader::Stage>(stage));
  }
  return flags;
}

vk::DescriptorType ToDescriptorType(ResourceType type) {
  using enum vk::DescriptorType;
  // Sized by its own entries, so the compiler does not notice when ResourceType gains an
  // enumerator that has no row here.
  constexpr vk::DescriptorType kTypes[] = {
      eUniformBuffer,           eCombinedImageSampler, eSampledImage,       eSampler,
      eUniformTexelBuffer,      eStorageImage,         eStorageTexelBuffer, eStorageBuffer,
      eAccelerationStructureKHR};
  return Lookup(kTypes, type);
}

vk::ImageViewType ToViewType(const TextureShape& shape) {
  using Type = vk::ImageViewType;
  // Volumes ignore `arrayed`, as Vulkan has no view type for arrays of 3D images. Planes leave the
  // switch, so the last line also serves as the result for any other value.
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
  // The first and the last numeric type both count as Float, so the mapping cannot be reversed.
  constexpr NumericKind kKinds[] = {Float, Int, UInt, Double, Float};
  return Lookup(kKinds, type);
}

namespace {

using enum vk::Format;
using namespace vTextureFormat;
/// By spv::ImageFormat, from Unknown on.
constexpr StorageFormat kStorageFormats[] = {
    {},
    {eR32G32B32A32Sfloat, R32G32B32A32_FLOAT, "rgba32f"},
    {eR16G16B16A16Sfloat, R16G16B16A16_FLOAT, "rgba16f"},
    {eR32Sfloat, R32_FLOAT, "r32f"},
    {eR8G8B8A8Unorm, R8G8B8A8_UNORM, "rgba8"},
    {eR8G8B8A8Snorm, Undefined, "rgba8_snorm"},
    {eR32G32Sfloat, R32G32_FLOAT, "rg32f"},
    {eR16G16Sfloat, R16G16_FLOAT, "rg16f"},
    {eB10G11R11UfloatPack32, R11G11B10_FLOAT, "r11f_g11f_b10f"},
    {eR16Sfloat, R16_FLOAT, "r16f"},
    {eR16G16B16A16Unorm, R16G16B16A16_UNORM, "rgba16"},
    {eA2B10G10R10UnormPack32, R10G10B10A2_UNORM, "rgb10_a2"},
    {eR16G16Unorm, R16G16_UNORM, "rg16"},
    {eR8G8Unorm, R8G8_UNORM, "rg8"},
    {eR16Unorm, R16_UNORM, "r16"},
    {eR8Unorm, R8_UNORM, "r8"},
    {eR16G16B16A16Snorm, R16G16B16A16_SNORM, "rgba16_snorm"},
    {eR16G16Snorm, R16G16_SNORM, "rg16_snorm"},
    {eR8G8Snorm, Undefined, "rg8_snorm"},
    {eR16Snorm, R16_SNORM, "r16_snorm"},
    {eR8Snorm, Undefined, "r8_snorm"},
    {eR32G32B32A32Sint, R32G32B32A32_INT, "rgba32i"},
    {eR16G16B16A16Sint, R16G16B16A16_INT, "rgba16i"},
    {eR8G8B8A8Sint, Undefined, "rgba8i"},
    {eR32Sint, R32_INT, "r32i"},
    {eR32G32Sint, R32G32_INT, "rg32i"},
    {eR16G16Sint, R16G16_INT, "rg16i"},
    {eR8G8Sint, Undefined, "rg8i"},
    {eR16Sint, R16_INT, "r16i"},
    {eR8Sint, Undefined, "r8i"},
    {eR32G32B32A32Uint, R32G32B32A32_UINT, "rgba32ui"},
    {eR16G16B16A16Uint, R16G16B16A16_UINT, "rgba16ui"},
    {eR8G8B8A8Uint, R8G8B8A8_UINT, "rgba8ui"},
    {eR32Uint, R32_UINT, "r32ui"},
    {eA2B10G10R10UintPack32, R10G10B10_A2_UINT, "rgb10_a2ui"},
    {eR32G32Uint, R32G32_UINT, "rg32ui"},
    {eR16G16Uint, R16G16_UINT, "rg16ui"},
    {eR8G8Uint, R8G8_UINT, "rg8ui"},
    {eR16Uint, R16_UINT, "r16ui"},
    {eR8Uint, R8_UINT, "r8ui"},
    {eR64Uint, Undefined, "r64ui"},
    {eR64Sint, Undefined, "r64i"},
};
// SPIR-V numbers its formats from 0 to ImageFormatR64i without gaps, so the sizes match when each
// has one row. This catches a missing or surplus row but not two that are swapped.
static_assert(std::size(kStorageFormats) == spv::ImageFormatR64i + 1);

}  // namespace

StorageFormat ToStorageFormat(uint32_t format) {
  // The number comes from a shader module and not from an engine enum, so it is checked: 3 gives
  // the r32f row, while a number past the table gives an empty format.
  return format < std::size(kStorageFormats) ? kStorageFormats[format] : StorageFormat{};
}

StorageFormat FindStorageFormat(vk::Format view) {
  // A view format stands in at most one row, so the first match is the only one. eR8Unorm finds
  // "r8"; eB8G8R8A8Unorm has no row and gives an empty format, as does eUndefined, which the blank
  // first row would match.
  const auto* found = std::ranges::find(kStorageFormats, view, &StorageFormat::view);
  return found != std::end(kStorageFormats) && view != eUndefined ? *found : StorageFormat{};
}

// After zero and one, each factor is followed by its complement: index 4 is eSrcAlpha and 5 is
// eOneMinusSrcAlpha. The last four read the fragment shader's second colour output, for which
// Vulkan requires the dualSrcBlend feature.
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
  // With eMin and eMax, Vulkan ignores the blend factors.
  constexpr vk::BlendOp kOps[] = {eAdd, eSubtract, eReverseSubtract, eMin, eMax};
  return Lookup(kOps, op);
}

vk::LogicOp ToVulkan(vBlendState::LogicOp op) {
  using enum vk::LogicOp;
  // The order is not Vulkan's own, so a plain cast would not do: index 1 is eSet here, but eAnd in
  // Vulkan.
  constexpr vk::LogicOp kOps[] = {eClear, eSet, eCopy, eCopyInverted, eNoOp,       eInvert,    eAnd,       eNand,
                                  eOr,    eNor, eXor,  eEquivalent,   eAndReverse, eOrReverse, eOrInverted};
  return Lookup(kOps, op);
}

vk::StencilOp ToVulkan(vDepthStencilState::StencilOp op) {
  using enum vk::StencilOp;
  // The clamping operations stop at the ends of the stencil range, while the wrapping ones go
  // round from one end to the other.
  constexpr vk::StencilOp kOps[] = {
      eKeep, eZero, eReplace, eIncrementAndClamp, eDecrementAndClamp, eInvert, eIncrementAndWrap, eDecrementAndWrap};
  return Lookup(kOps, op);
}

vk::CullModeFlags ToVulkan(vRasterizerState::CullMode mode) {
  using enum vk::CullModeFlagBits;
  // The single bit converts to the flags that a pipeline takes; eNone has no bit set.
  constexpr vk::CullModeFlagBits kModes[] = {eNone, eFront, eBack};
  return Lookup(kModes, mode);
}

Topology ToVulkan(vGeometryTopology::Type topology) {
  using enum vk::PrimitiveTopology;
  // Two engine types share eLineStrip and two share eTriangleStrip. The flag tells how vertices
  // add up to primitives: six vertices make two triangles as a list but four as a strip, where
  // each vertex after the second completes one.
  constexpr Topology kTopologies[] = {{ePointList, 1, false},   {eLineList, 2, false},     {eLineStrip, 2, true},
                                      {eLineStrip, 2, true},    {eTriangleList, 3, false}, {eTriangleStrip, 3, true},
                                      {eTriangleStrip, 3, true}};
  return Lookup(kTopologies, topology);
}

}  // namespace gfx
