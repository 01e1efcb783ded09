#pragma once

#include <array>
#include <cstdint>

#include "graphics/vConstantsBlock.h"
#include "graphics/vRenderCommand.h"
#include "graphics/vulkan/Vulkan.h"

namespace gfx {

class Backend;
class Program;
struct RenderStates;
struct TargetFormats;
struct VertexInput;

/// Binds what draws and dispatches need of a program: pipeline, descriptors and constants. It lasts for one commit,
/// and records only what differs from the command before. Viewport and scissor are the pipelines' only dynamic states.
///
/// A Bind call that returns false has logged why, and the command must be dropped.
class ProgramBinder {
 public:
  ProgramBinder(Backend& backend, vk::CommandBuffer commands) : m_backend(backend), m_commands(commands) {}

  /// The three descriptions must keep their addresses and values for the whole commit.
  bool BindGraphics(const vxRenderState& state, const RenderStates& states, const VertexInput& input,
                    const TargetFormats& target);
  bool BindCompute(const vxRenderState& state);

  /// The shaders' own push constants, for the calls of SetConstants that follow.
  void SetPushConstants(const vCommandData_PushConstants& uniforms) { m_uniforms = uniforms; }
  /// After a Bind call, before each draw or dispatch. `view` picks the eye of per-view blocks; under multiview, the
  /// shader does.
  bool SetConstants(handletd<vConstantsBlockSet> constants, uint32_t view);

  /// The whole of a trace command, outside any render pass.
  void TraceRays(const vxRenderState& state, handletd<vConstantsBlockSet> constants, uint32_t view,
                 const vCommandData_TraceRays& trace);

  /// Forgets what is bound, after others have recorded commands.
  void Invalidate();

 private:
  /// What the pipeline that is bound for drawing was chosen by.
  struct GraphicsChoice {
    const RenderStates* states = nullptr;
    const VertexInput* input = nullptr;
    const TargetFormats* target = nullptr;

    bool operator==(const GraphicsChoice&) const = default;
  };

  bool SelectProgram(handletd<vShaderPipeline> handle, vk::PipelineBindPoint bindPoint);
  bool BindDescriptors(const vxRenderState& state);
  void PushEverything();

  Backend& m_backend;
  vk::CommandBuffer m_commands;

  handletd<vShaderPipeline> m_handle;
  Program* m_program = nullptr;
  GraphicsChoice m_choice;
  vk::Pipeline m_graphicsPipeline;
  bool m_isMultiview = false;
  std::array<handletd<vDescriptorSet>, kStateDescriptorSets> m_sets{};
  vk::DescriptorSet m_descriptors;

  vCommandData_PushConstants m_uniforms;
  bool m_hasPushed = false;  // for this program; the next two are then what the device holds
  vCommandData_PushConstants m_pushedUniforms;
  std::array<uint32_t, vConstantsBlockSet::kSlotCount> m_pushedWords{};
};

}  // namespace gfx
