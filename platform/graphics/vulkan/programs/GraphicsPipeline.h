#pragma once

#include <cstdint>

#include "graphics/vRstMesh.h"
#include "graphics/vulkan/Vulkan.h"

namespace gfx {

class Device;
class Program;
struct RenderStates;
struct TargetFormats;
struct VertexInput;

/// A program fitted to one set of render states, one kind of mesh and one kind of target.
struct GraphicsPipeline {
  /// The vertex binding that feeds those elements of an array input that the mesh lacks.
  static constexpr uint32_t kZeroStream = vRstMesh::kMaxVertexBuffers;

  /// Without a pipeline, after a log line, when the four do not go together.
  static GraphicsPipeline Create(const Device& device, const Program& program, const RenderStates& states,
                                 const VertexInput& input, const TargetFormats& target, bool mergesDraws);

  vk::UniquePipeline pipeline;
  bool readsZeroStream = false;
};

}  // namespace gfx
