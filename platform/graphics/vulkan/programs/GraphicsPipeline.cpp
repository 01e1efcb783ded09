/*
 * Fits a linked program to one mesh, target and set of render states, and builds the Vulkan
 * pipeline for them. Create() first turns down combinations that cannot work, then edits a copy of
 * the linked stages: vertex inputs without an attribute and fragment outputs without a use become
 * private variables. The edited stages then join the vertex input and the fixed-function state in
 * one create-info. Edits to a module have to come before its stage is moved into ShaderStages, and
 * the locals that the create-info points to must live until the pipeline is made.
 */
#include "graphics/vulkan/programs/GraphicsPipeline.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include <vulkan/vulkan_format_traits.hpp>

#include "graphics/vulkan/Refusal.h"
#include "graphics/vulkan/device/Device.h"
#include "graphics/vulkan/programs/FixedFunctionState.h"
#include "graphics/vulkan/programs/Program.h"
#include "graphics/vulkan/programs/ShaderStages.h"
#include "graphics/vulkan/programs/VulkanEnums.h"
#include "graphics/vulkan/resources/Mesh.h"
#include "graphics/vulkan/resources/RenderStates.h"
#include "graphics/vulkan/resources/RenderTarget.h"
#include "graphics/vulkan/resources/Texture.h"
#include "graphics/vulkan/spirv/GlslCompiler.h"

namespace gfx {
namespace {

using Stage = vShader::Stage;
using Variable = ShaderReflection::Variable;

// Judges by the first component. Normalised, scaled and sRGB formats count as Float, since shaders
// see them as floats.
NumericType NumericTypeOf(vk::Format format) {
  const std::string_view numbers = vk::componentNumericFormat(format, 0);
  return numbers == "UINT" ? NumericType::Uint : numbers == "SINT" ? NumericType::Int : NumericType::Float;
}

/// Feeds the vertex stage's inputs from the attributes of the same name. Element i of an array, or column i of a
/// matrix, is the attribute "name[i]".
class VertexFetch {
 public:
  VertexFetch(const Device& device, const VertexInput& mesh) : m_device(device), m_mesh(mesh) {}

  /// False when the mesh has nothing for the input.
  bool Feed(const Variable& input) {
    const NumericKind kind = ToNumericKind(input.numeric);
    // A vector of three or four doubles takes two locations, and the attribute goes to the first.
    // An array of two such vectors has locationCount 4, so the offsets are 0 and 2 and the
    // elements "name[0]" and "name[1]".
    const uint32_t step = input.numeric == NumericType::Double && input.componentCount > 2 ? 2 : 1;
    std::vector<uint32_t> unfed;
    for (uint32_t offset = 0; offset < input.locationCount; offset += step) {
      const uint32_t location = *input.location + offset;
      // The first location takes the plain name or, failing that, "name[0]". The later ones have
      // only the indexed form: an array `uv` at location 4 looks for "uv" and "uv[0]" there, and
      // for "uv[1]" at location 5.
      const bool fed = (offset == 0 && FeedLocation(location, input.name, kind)) ||
                       FeedLocation(location, input.name + "[" + std::to_string(offset / step) + "]", kind);
      if (!fed) unfed.push_back(location);
    }
    // Nothing has been added at this point if no location was fed, so the caller is free to turn
    // the whole input into a private variable. An input that is fed in part cannot be split that
    // way, and its gaps read the zero stream instead.
    if (unfed.size() * step == input.locationCount) return false;
    for (const uint32_t location : unfed) {
      // Vulkan fills in the components that a 32-bit format lacks, with 0 and, for the fourth, 1.
      // It does not do so for 64-bit formats, hence all four doubles.
      const auto zeros = kind == NumericKind::Float    ? vAttribFormat::Float1
                         : kind == NumericKind::Double ? vAttribFormat::Double4
                                                       : vAttribFormat::Int1;
      Add({location, GraphicsPipeline::kZeroStream, ToVertexFormat(zeros, kind), 0}, {});
    }
    return true;
  }

  bool ReadsZeroStream() const { return HasBinding(GraphicsPipeline::kZeroStream); }
  // Points into the two vectors, so it has to be taken after the last Feed() and used while this
  // object lives.
  vk::PipelineVertexInputStateCreateInfo GetState() const { return {{}, m_bindings, m_attributes}; }

 private:
  // A missing attribute is silent, as Feed() may still try another name. One that exists but
  // cannot be read is logged, and then counts as missing too.
  bool FeedLocation(uint32_t location, const std::string& semantic, NumericKind kind) {
    const auto attribute = std::ranges::find(m_mesh.attributes, semantic, &VertexInput::Attribute::semantic);
    if (attribute == m_mesh.attributes.end()) return false;
    const vk::Format format = ToVertexFormat(attribute->format, kind);
    if (format == vk::Format::eUndefined || location >= m_device.GetLimits().maxVertexInputAttributes ||
        !(m_device.GetPhysical().getFormatProperties(format).bufferFeatures &
          vk::FormatFeatureFlagBits::eVertexBuffer)) {
      Refuse("the vertex attribute \"%s\" cannot be read as the type that the shader declares", semantic.c_str());
      return false;
    }
    Add({location, attribute->binding, format, attribute->offset}, m_mesh.bindings[attribute->binding]);
    return true;
  }

  void Add(const vk::VertexInputAttributeDescription& attribute, const VertexInput::Binding& binding) {
    m_attributes.push_back(attribute);
    // Interleaved attributes share a binding, and Vulkan wants each binding number described once,
    // so only the first attribute to use it adds the description.
    if (HasBinding(attribute.binding)) return;
    m_bindings.emplace_back(attribute.binding, binding.stride,
                            binding.perInstance ? vk::VertexInputRate::eInstance : vk::VertexInputRate::eVertex);
  }

  bool HasBinding(uint32_t binding) const {
    return std::ranges::count(m_bindings, binding, &vk::VertexInputBindingDescription::binding) != 0;
  }

  const Device& m_device;
  const VertexInput& m_mesh;
  std::vector<vk::VertexInputBindingDescription> m_bindings;
  std::vector<vk::VertexInputAttributeDescription> m_attributes;
};

const char* DescribeNumbers(NumericType type) {
  switch (type) {
    case NumericType::Float: return "floats";
    case NumericType::Int: return "signed integers";
    case NumericType::Uint: return "unsigned integers";
    case NumericType::Double: return "doubles";
    default: return "a structure";
  }
}

/// The mask of the colour attachments that the output writes.
uint32_t AttachmentsWrittenBy(const Variable& output, const RenderTarget& target) {
  const TargetFormats& formats = target.formats;
  uint32_t mask = 0;
  // Stops at the target's colour count: an output with two locations from 1 on, drawn into two
  // attachments, covers only attachment 1 and gives the mask 0b10.
  for (uint32_t i = *output.location; i < std::min(*output.location + output.locationCount, formats.colorCount); ++i) {
    if (formats.colors[i] == vk::Format::eUndefined) continue;
    const NumericType held = NumericTypeOf(formats.colors[i]);
    // Vulkan leaves the written values undefined when the numeric types differ. Such an attachment
    // stays out of the mask, and SetBlend() then masks off its writes.
    if (held == output.numeric) {
      mask |= 1u << i;
      continue;
    }
    const Texture* texture = target.colors[i].surface.texture;
    Refuse(
        "the fragment output \"%s\" is not of the type of colour target %u, %s: the output gives %s, and the "
        "target holds %s; nothing is drawn into it, and it keeps what it holds",
        output.name.c_str(), i, texture ? texture->Describe().c_str() : "a texture", DescribeNumbers(output.numeric),
        DescribeNumbers(held));
  }
  return mask;
}

/// Disconnects the outputs that lead nowhere, and returns the mask of the attachments that the others write.
uint32_t FitFragmentOutputs(SpirvModule& module, std::span<const Variable> outputs, const RenderTarget& target,
                            bool alphaToCoverage) {
  uint32_t written = 0;
  for (const Variable& output : outputs) {
    const uint32_t attachments = AttachmentsWrittenBy(output, target);
    // Alpha-to-coverage takes its alpha from location 0 even where no attachment there receives
    // the colour, so that output has to stay connected.
    const bool givesCoverage = alphaToCoverage && *output.location == 0;
    if (!attachments && !givesCoverage) module.MakePrivate(output.id, module.Zero(module.VariableType(output.id)));
    written |= attachments;
  }
  return written;
}

/// Why the program cannot draw these, and in which of its stages.
struct Misfit {
  // Completes the sentence "... cannot draw: ..." in Create()'s log line.
  const char* why;
  uint32_t stages;
};

std::optional<Misfit> FindMisfit(const Device& device, const LinkedProgram& program, const Topology& topology,
                                 const TargetFormats& target) {
  const bool tessellates = program.Has(Stage::TessEvaluation);
  // After tessellation the geometry stage receives what the tessellator makes, so the mesh's
  // primitives matter only without it. A geometry stage that takes triangles (3) does not fit a
  // mesh of lines (2).
  if (program.Has(Stage::Geometry) && !tessellates &&
      program.geometryInputVertexCount != topology.verticesPerPrimitive) {
    return Misfit{"its geometry stage takes other primitives than the mesh has", vShader::Bit(Stage::Geometry)};
  }
  const auto& features = device.GetFeatures().vulkan11;
  // Each mask stays zero if the stage is absent or the device supports it under multiview, so any
  // bit left names a stage at fault once the target has a view mask.
  const uint32_t geometry =
      program.Has(Stage::Geometry) && !features.multiviewGeometryShader ? vShader::Bit(Stage::Geometry) : 0;
  const uint32_t tessellation = tessellates && !features.multiviewTessellationShader
                                    ? vShader::Bit(Stage::TessControl) | vShader::Bit(Stage::TessEvaluation)
                                    : 0;
  if (target.viewMask != 0 && (geometry | tessellation)) {
    return Misfit{"the device cannot run its stages under multiview", geometry | tessellation};
  }
  return std::nullopt;
}

/// The values of StageSwitch for the last stage before the rasteriser.
class StageSwitches {
 public:
  explicit StageSwitches(bool drawsPoints) : m_values{true, drawsPoints} {}

  // Points at m_values, so this object must outlive the creation of the pipeline.
  vk::SpecializationInfo GetInfo() const { return {std::size(kEntries), kEntries, sizeof m_values, m_values}; }

 private:
  static constexpr vk::SpecializationMapEntry kEntries[] = {
      {static_cast<uint32_t>(StageSwitch::RemapDepth), 0, sizeof(vk::Bool32)},
      {static_cast<uint32_t>(StageSwitch::DrawsPoints), sizeof(vk::Bool32), sizeof(vk::Bool32)}};

  vk::Bool32 m_values[std::size(kEntries)];
};

}  // namespace

GraphicsPipeline GraphicsPipeline::Create(const Device& device, const Program& program, const RenderStates& states,
                                          const VertexInput& input, const RenderTarget& renderTarget,
                                          DrawMerging merging) {
  const TargetFormats& target = renderTarget.formats;
  const LinkedProgram& linked = program.GetLinked();
  const Topology topology = ToVulkan(input.topology);
  if (const std::optional<Misfit> misfit = FindMisfit(device, linked, topology, target)) {
    Refuse("%s cannot draw: %s", program.Describe(misfit->stages).c_str(), misfit->why);
    return {.refusedStages = misfit->stages};
  }

  // A copy, because the program keeps its linked stages for other pipelines, whose mesh or target
  // may need other edits.
  std::vector<LinkedStage> fitted = linked.stages;
  fitted.front().merging = merging;
  fitted.front().countsDraws = merging != DrawMerging::None && device.GetFeatures().vulkan11.shaderDrawParameters;
  // The first stage and the fragment stage have to agree on the location that carries the row, so
  // both are set together.
  if (merging == DrawMerging::SharesViewWords && linked.FragmentReadsRows()) {
    fitted.back().merging = merging;
    fitted.front().rowLocation = fitted.back().rowLocation = linked.fragmentInputLocations;
  }
  VertexFetch fetch(device, input);
  for (SpirvModule& module = fitted.front().module; const Variable& attribute : linked.vertexInputs) {
    if (!fetch.Feed(attribute))
      module.MakePrivate(attribute.id, module.DefaultAttribute(module.VariableType(attribute.id)));
  }
  // Coverage is derived from the alpha at location 0, so only an output of four floats there can
  // supply it. Without one the state is ignored.
  const bool hasAlpha = std::ranges::any_of(linked.fragmentOutputs, [](const Variable& output) {
    return *output.location == 0 && output.componentCount == 4 && output.numeric == NumericType::Float;
  });
  const bool alphaToCoverage = states.blend.alphaToCoverage && hasAlpha;
  const uint32_t written =
      FitFragmentOutputs(fitted.back().module, linked.fragmentOutputs, renderTarget, alphaToCoverage);

  const bool tessellates = linked.Has(Stage::TessEvaluation);
  const bool makesPrimitives = tessellates || linked.Has(Stage::Geometry);
  // A tessellation or geometry stage decides what reaches the rasteriser: triangles that a
  // geometry stage turns into points count as points, whatever the mesh holds.
  const StageSwitches switches(makesPrimitives ? linked.emitsPoints : topology.verticesPerPrimitive == 1);
  const vk::SpecializationInfo specialization = switches.GetInfo();
  // For vertex, geometry and fragment stages this is the geometry stage, at index 1; without a
  // fragment stage it is the last one. The loop below compares addresses, so `fitted` must not
  // grow from here on.
  const LinkedStage* lastBeforeRasterizer = &fitted.back() - (linked.Has(Stage::Fragment) ? 1 : 0);
  ShaderStages stages(device, linked.pushLayout, target.viewMask != 0);
  for (LinkedStage& stage : fitted) {
    const vk::SpecializationInfo* stageSpecialization = &stage == lastBeforeRasterizer ? &specialization : nullptr;
    // Read before the stage is moved from, as the failure path still needs it.
    const uint32_t stageBit = vShader::Bit(stage.stage);
    if (!stages.Add(std::move(stage), stageSpecialization)) return {.refusedStages = stageBit};
  }

  const FixedFunctionState fixed(device, states, target, topology, {tessellates, written, alphaToCoverage});
  const vk::PipelineVertexInputStateCreateInfo vertexInput = fetch.GetState();
  auto info =
      fixed.Describe().setStages(stages.Get()).setPVertexInputState(&vertexInput).setLayout(program.GetLayout());
  // Declared outside the condition because `info` points to it until the pipeline is created. It
  // is a copy because its pNext must lead on to the formats that Describe() had put there;
  // overwriting the chain would lose them.
  std::optional<vk::PipelineRobustnessCreateInfoEXT> robustness;
  if (const vk::PipelineRobustnessCreateInfoEXT* client = device.GetClientRobustness(); client && linked.isClient) {
    robustness = *client;
    robustness->setPNext(info.pNext);
    info.setPNext(&*robustness);
  }
  // refusedStages stays 0 here even if creation fails, which tells this case from a misfit of
  // particular stages.
  return {Checked(device->createGraphicsPipelineUnique({}, info), "create a graphics pipeline"),
          fetch.ReadsZeroStream()};
}

}  // namespace gfx
