/*
 * Turns resolved render states, a mesh's topology and a target's formats into the linked
 * create-info structures of a graphics pipeline. The constructor fills them in a fixed order:
 * multisampling goes before the rasterizer, because the choice of line mode reads the multisample
 * state back, and conservative rasterization is chained on only after the line settings. What the
 * device lacks is switched off or replaced, not reported. Describe() gathers pointers to the
 * members, so the object must stay alive until the pipeline has been created.
 */
#include "graphics/vulkan/programs/FixedFunctionState.h"

#include <algorithm>

#include "graphics/vulkan/device/Device.h"
#include "graphics/vulkan/resources/RenderStates.h"
#include "graphics/vulkan/resources/RenderTarget.h"
#include "graphics/vulkan/resources/Sampler.h"

namespace gfx {
namespace {

// Both are set on the command buffer, so a pipeline does not depend on the size of its target.
// m_dynamic keeps a pointer to this array, which therefore needs static storage.
constexpr std::array kDynamicStates = {vk::DynamicState::eViewport, vk::DynamicState::eScissor};
constexpr int32_t kMaxStippleFactor = 256;

vk::StencilOpState ToStencilState(const vDepthStencilState::Face& face, const vDepthStencilState::Desc& desc) {
  return {ToVulkan(face.stencilFailOp),
          ToVulkan(face.passOp),
          ToVulkan(face.depthFailOp),
          ToVulkan(face.func),
          desc.stencilReadMask,
          face.writeMask,
          desc.stencilRef};
}

/// Only the first attachment can blend with a second source, and only on some devices. Others take the first source.
vk::BlendFactor ToBlendFactor(vBlendState::Factor factor, bool hasSecondSource) {
  using enum vBlendState::Factor;
  // The table is indexed by the distance from Src1Color, so the second-source factors have to be
  // the last four of the enum, in the table's order: the one two places after Src1Color becomes
  // SrcAlpha.
  if (factor < Src1Color || hasSecondSource) return ToVulkan(factor);
  constexpr vBlendState::Factor kFirstSource[] = {SrcColor, OneMinusSrcColor, SrcAlpha, OneMinusSrcAlpha};
  return ToVulkan(kFirstSource[static_cast<size_t>(factor) - static_cast<size_t>(Src1Color)]);
}

}  // namespace

// m_formats points into target.colors, so the target has to stay alive as long as the description
// is in use.
FixedFunctionState::FixedFunctionState(const Device& device, const RenderStates& states, const TargetFormats& target,
                                       const Topology& topology, const ShaderTraits& shaders)
    : m_assembly({}, topology.primitives, topology.isStrip),
      m_tessellation({}, topology.verticesPerPrimitive, &m_domainOrigin),
      m_dynamic({}, kDynamicStates),
      m_formats(target.viewMask, target.colorCount, target.colors.data(), target.depth, target.stencil) {
  // Each primitive of the mesh becomes a patch.
  if (shaders.tessellates) m_assembly.setTopology(vk::PrimitiveTopology::ePatchList).setPrimitiveRestartEnable(false);

  m_multisample.setRasterizationSamples(target.samples)
      .setSampleShadingEnable(states.rasterizer.sampleShading && device.GetFeatures().core.sampleRateShading)
      .setMinSampleShading(1)
      .setAlphaToCoverageEnable(shaders.alphaToCoverage);
  // Needs m_multisample filled in, since SetLines() reads the sample count, sample shading and
  // alpha-to-coverage from it.
  SetRasterizer(device, states.rasterizer);
  if (topology.verticesPerPrimitive == 3 && states.rasterizer.conservative &&
      device.GetFeatures().conservativeRasterization) {
    // Goes in front of what SetLines() may have linked: the chain becomes m_rasterizer,
    // m_conservative, m_lines, or ends at m_conservative when no line mode was chosen. A plain
    // assignment to m_rasterizer.pNext would drop the line settings.
    m_conservative.pNext = std::exchange(m_rasterizer.pNext, &m_conservative);
  }
  SetDepthStencil(states.depthStencil, target);
  SetBlend(device, states, target, shaders.writtenAttachments);
}

vk::GraphicsPipelineCreateInfo FixedFunctionState::Describe() const {
  const bool tessellates = m_assembly.topology == vk::PrimitiveTopology::ePatchList;
  return vk::GraphicsPipelineCreateInfo()
      .setPNext(&m_formats)
      .setPInputAssemblyState(&m_assembly)
      .setPTessellationState(tessellates ? &m_tessellation : nullptr)
      .setPViewportState(&m_viewport)
      .setPRasterizationState(&m_rasterizer)
      .setPMultisampleState(&m_multisample)
      .setPDepthStencilState(&m_depthStencil)
      .setPColorBlendState(&m_blend)
      .setPDynamicState(&m_dynamic);
}

// Vulkan stops clipping by depth when it clamps, so a state without depth clipping becomes depth
// clamping where the device has it. Wireframe falls back to filled polygons. A line width of zero
// or less, or a device without wide lines, gives 1, the one width that every device takes.
void FixedFunctionState::SetRasterizer(const Device& device, const vRasterizerState::Desc& desc) {
  const vk::PhysicalDeviceFeatures& features = device.GetFeatures().core;
  const auto& widths = device.GetLimits().lineWidthRange;
  const bool wireframe = desc.fillMode == vRasterizerState::FillMode::Wireframe && features.fillModeNonSolid;
  // The viewport is flipped, which keeps the winding of the engine's clip space.
  m_rasterizer.setDepthClampEnable(!desc.depthClip && features.depthClamp)
      .setPolygonMode(wireframe ? vk::PolygonMode::eLine : vk::PolygonMode::eFill)
      .setCullMode(ToVulkan(desc.cullMode))
      .setFrontFace(desc.frontCCW ? vk::FrontFace::eCounterClockwise : vk::FrontFace::eClockwise)
      .setDepthBiasEnable(desc.depthBias != 0 || desc.depthSlopeFactor != 0)
      .setDepthBiasConstantFactor(desc.depthBias)
      .setDepthBiasClamp(features.depthBiasClamp ? desc.depthBiasClamp : 0)
      .setDepthBiasSlopeFactor(desc.depthSlopeFactor)
      .setLineWidth(features.wideLines && desc.lineWidth > 0 ? std::clamp(desc.lineWidth, widths[0], widths[1]) : 1);
  SetLines(device, desc);
}

void FixedFunctionState::SetLines(const Device& device, const vRasterizerState::Desc& desc) {
  using Mode = vk::LineRasterizationModeEXT;
  const auto& features = device.GetFeatures().lineRasterization;
  // Smooth and Bresenham lines ignore sample positions, so Vulkan forbids them with per-sample work.
  const bool perSample = m_multisample.sampleShadingEnable || m_multisample.alphaToCoverageEnable;
  const bool multisampled = m_multisample.rasterizationSamples != vk::SampleCountFlagBits::e1;

  bool canStipple = false;
  if (desc.lineSmooth && features.smoothLines && !perSample) {
    m_lines.lineRasterizationMode = Mode::eRectangularSmooth;
    canStipple = features.stippledSmoothLines;
  } else if (!multisampled && features.bresenhamLines && !perSample) {
    m_lines.lineRasterizationMode = Mode::eBresenham;
    canStipple = features.stippledBresenhamLines;
  } else if (features.rectangularLines) {
    m_lines.lineRasterizationMode = Mode::eRectangular;
    canStipple = features.stippledRectangularLines;
  } else {
    // With no mode chosen the structure stays out of the chain, so the device draws its default
    // lines, without stippling.
    return;
  }
  m_lines.setStippledLineEnable(desc.lineStipple && canStipple)
      .setLineStippleFactor(std::clamp(desc.lineStippleFactor, 1, kMaxStippleFactor))
      .setLineStipplePattern(desc.lineStipplePattern);
  m_rasterizer.pNext = &m_lines;
}

void FixedFunctionState::SetDepthStencil(const vDepthStencilState::Desc& desc, const TargetFormats& target) {
  // Vulkan writes no depth while the depth test is off, so depth writes follow the test. A target
  // without a depth format turns both off.
  const bool testsDepth = desc.depthTest && target.depth != vk::Format::eUndefined;
  m_depthStencil.setDepthTestEnable(testsDepth)
      .setDepthWriteEnable(testsDepth && desc.depthWrite)
      .setDepthCompareOp(ToVulkan(desc.depthFunc))
      .setStencilTestEnable(desc.stencilTest && target.stencil != vk::Format::eUndefined)
      .setFront(ToStencilState(desc.frontFace, desc))
      .setBack(ToStencilState(desc.backFace, desc));
}

void FixedFunctionState::SetBlend(const Device& device, const RenderStates& states, const TargetFormats& target,
                                  uint32_t written) {
  const vk::PhysicalDeviceFeatures& features = device.GetFeatures().core;
  const bool secondSource = features.dualSrcBlend && target.colorCount == 1;
  for (uint32_t i = 0; i < target.colorCount; ++i) {
    const vBlendState::RenderTarget& desc = states.blend.renderTargets[i];
    // An attachment that the fragment stage does not write gets an empty mask, or it would receive
    // undefined values. With `written` = 0b101, attachments 0 and 2 use their own masks, and
    // attachment 1 gets 0 and keeps its contents.
    const uint32_t channels = written >> i & 1 ? desc.colorWriteMask & vBlendState::WriteAll : 0;
    m_attachments.emplace_back(
        desc.blendEnable && (target.blendableMask >> i & 1), ToBlendFactor(desc.colorSrcFactor, secondSource),
        ToBlendFactor(desc.colorDstFactor, secondSource), ToVulkan(desc.colorOp),
        ToBlendFactor(desc.alphaSrcFactor, secondSource), ToBlendFactor(desc.alphaDstFactor, secondSource),
        ToVulkan(desc.alphaOp), vk::ColorComponentFlags(channels));
  }
  // Vulkan has one logic operation for all attachments.
  const vBlendState::RenderTarget& first = states.blend.renderTargets.front();
  // Stands after the loop because setAttachments() stores the address of the vector's elements,
  // which another emplace_back() could move.
  m_blend.setLogicOpEnable(first.logicOpEnable && features.logicOp)
      .setLogicOp(ToVulkan(first.logicOp))
      .setAttachments(m_attachments)
      .setBlendConstants(states.blendConstants);
}

}  // namespace gfx
