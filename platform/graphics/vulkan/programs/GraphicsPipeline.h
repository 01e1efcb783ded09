#pragma once

#include <cstdint>

#include "graphics/vRstMesh.h"
#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/spirv/BlockAddressing.h"

namespace gfx {

class Device;
class Program;
struct RenderStates;
struct RenderTarget;
struct VertexInput;

/// A program fitted to one set of render states, one kind of mesh and one kind of target.
struct GraphicsPipeline {
  /// The vertex binding that feeds those elements of an array input that the mesh lacks.
  static constexpr uint32_t kZeroStream = vRstMesh::kMaxVertexBuffers;

  /// Without a pipeline, after a log line, when the four do not go together. The pipeline fits every target of the
  /// same formats; `target`'s attachments only name what is refused.
  static GraphicsPipeline Create(const Device& device, const Program& program, const RenderStates& states,
                                 const VertexInput& input, const RenderTarget& target, DrawMerging merging);

  vk::UniquePipeline pipeline;
  bool readsZeroStream = false;
  /// Without a pipeline: the stages at fault, or none when the device turned the whole down.
  uint32_t refusedStages = 0;
};

}  // namespace gfx
