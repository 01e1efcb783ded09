/*
 * Turns the shaders of a program into a ray-tracing pipeline and reads back one handle for each of
 * the engine's shader groups. `Create` first collects the groups, merging equal ones, then makes
 * the pipeline from the distinct ones, and last spreads the driver's handles over the engine's
 * numbering again.
 */
#include "graphics/vulkan/raytracing/RayTracingPipeline.h"

#include <algorithm>
#include <optional>

#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/programs/ProgramStore.h"
#include "graphics/vulkan/programs/ShaderStages.h"

namespace gfx {
namespace {

using Group = vk::RayTracingShaderGroupCreateInfoKHR;
using GroupType = vk::RayTracingShaderGroupTypeKHR;
using Stage = vShader::Stage;

// Marks an empty slot of a group, and is also what `indexOf` gives for a shader that is not in the
// list.
constexpr uint32_t kUnused = VK_SHADER_UNUSED_KHR;
/// What a program gets whose hit or miss shaders trace rays of their own.
constexpr uint32_t kNestedTraceDepth = 8;

/// Many materials have the same hit shaders, and the driver's work grows with the groups, so equal ones are shared.
struct Groups {
  // Every call adds one entry to `indices`, so the engine's numbering has no gaps. Adding A, B, A
  // and then a group without shaders gives `distinct` = {A, B} and `indices` = {0, 1, 0, nothing}.
  void Add(const Group& group) {
    if (group.generalShader == kUnused && group.closestHitShader == kUnused && group.anyHitShader == kUnused) {
      indices.emplace_back();
      return;
    }
    auto equal = std::ranges::find(distinct, group);
    if (equal == distinct.end()) equal = distinct.insert(equal, group);
    indices.emplace_back(equal - distinct.begin());
  }

  std::vector<Group> distinct;
  std::vector<std::optional<size_t>> indices;  // by the engine's group number
};

// Rays traced by the ray-generation shader need a depth of 1, so only other stages that trace
// count as nested. If a closest-hit shader traces and the program asks for 2, the result is 8; if
// none does and it asks for 0, the result is 1.
uint32_t RecursionDepth(const vShaderPipeline::Desc& desc, std::span<const CompiledShader* const> shaders) {
  const bool nests = std::ranges::any_of(shaders, [](const CompiledShader* shader) {
    return shader->reflection.stage != Stage::RayGeneration && SpirvModule(shader->words).Executes(spv::OpTraceRayKHR);
  });
  return std::max(desc.maxRecursionDepth, nests ? kNestedTraceDepth : 1);
}

}  // namespace

RayTracingPipeline RayTracingPipeline::Create(Backend& backend, const vShaderPipeline::Desc& desc,
                                              std::span<const CompiledShader* const> shaders,
                                              const ShaderStages& stages, vk::PipelineLayout layout) {
  // Groups refer to shaders by their place in the stage array, so `stages` must keep the order of
  // `shaders`.
  const auto indexOf = [&](handletd<vShader> handle) {
    const auto shader = std::ranges::find(shaders, backend.programs->shaders.FindLive(handle));
    return shader != shaders.end() ? static_cast<uint32_t>(shader - shaders.begin()) : kUnused;
  };
  Groups groups;
  // The order of these calls sets the group numbers: 0 is ray generation, 1 is miss, and hit group
  // n is n + 2.
  for (const Stage stage : {Stage::RayGeneration, Stage::Miss}) {
    groups.Add({GroupType::eGeneral, indexOf(desc.shaders[vShader::Index(stage)]), kUnused, kUnused, kUnused});
  }
  for (const vHitGroupShaders& hit : desc.hitGroups) {
    groups.Add({GroupType::eTrianglesHitGroup, kUnused, indexOf(hit.closestHit), indexOf(hit.anyHit), kUnused});
  }

  const vRayTracingProperties& properties = backend.programs->rayTracing.GetProperties();
  // `info` only points to the groups and stages, so both must stay unchanged until the pipeline is
  // made. The depth is cut to the device's limit, which Vulkan does not let a pipeline exceed.
  const auto info =
      vk::RayTracingPipelineCreateInfoKHR()
          .setStages(stages.Get())
          .setGroups(groups.distinct)
          .setMaxPipelineRayRecursionDepth(std::min(RecursionDepth(desc, shaders), properties.maxRecursionDepth))
          .setLayout(layout)
          .setPNext(std::ranges::any_of(shaders, &CompiledShader::IsClient) ? backend.device.GetClientRobustness()
                                                                            : nullptr);
  RayTracingPipeline result{
      Checked(backend.device->createRayTracingPipelineKHRUnique({}, {}, info), "create a ray-tracing pipeline")};
  if (!result.pipeline) return {};

  for (const std::optional<size_t> index : groups.indices) {
    // The bytes start as zero and stay so for a group without shaders. Numbers that share a group
    // each fetch its handle. If one fetch fails, the pipeline is dropped too, so a caller never
    // sees a partial list.
    std::vector<std::byte>& handle = result.groupHandles.emplace_back(properties.handleSize);
    if (index && !Check(backend.device->getRayTracingShaderGroupHandlesKHR(
                            *result.pipeline, static_cast<uint32_t>(*index), 1, handle.size(), handle.data()),
                        "get a shader group's handle")) {
      return {};
    }
  }
  return result;
}

}  // namespace gfx
