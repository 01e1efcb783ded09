#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "graphics/vRenderCommand.h"
#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/commands/MeshBinder.h"
#include "graphics/vulkan/programs/ProgramBinder.h"
#include "kernel/vUInt128.h"

namespace gfx {

class Backend;
class CommandContext;
struct RenderStates;
struct RenderTarget;
struct TargetState;

/// Turns the commands of one render batch into Vulkan commands, in the order of their keys. A draw that shares its
/// state and mesh with the one before costs only its constants and the draw itself. A run of small draws that differ
/// only in their constants becomes one instanced draw when they are small, and a run of indexed draws that also differ
/// in their ranges of the mesh, as the draws of meshes that share their buffers do, or are large, one multi-draw.
class BatchExecutor {
 public:
  /// How the device takes a run of indexed draws of different ranges as one: none when maxDraws is 0.
  struct MultiDrawForm {
    bool isDirect = false;  // the ranges in the command, or read from a buffer
    uint32_t maxDraws = 0;  // in one call
  };
  static constexpr size_t kMaxRunDraws = 1024;

  struct Counts {
    uint32_t draws = 0;  ///< As the commands count them.
    uint32_t calls = 0;  ///< Of the device, fewer where draws were merged.
  };

  BatchExecutor(CommandContext& context, vxRenderBatch& batch);

  /// Returns what was drawn.
  Counts Run();

 private:
  /// What the command buffer is set up to draw with.
  struct DrawSetup {
    vxRenderState state;
    handletd<vRstMesh> mesh;

    bool operator==(const DrawSetup&) const = default;
  };

  /// Draws that have not been issued yet. They have the current setup, type and loose uniforms, and differ in their
  /// constants, and in their ranges only where all of them could be merged.
  struct DrawRun {
    vRstDraw draw;  // the first
    vCommandData_PushConstants uniforms;
    bool drawsOnce = false;              // the first draw, as instance 0
    bool isUniform = true;               // all have the first one's range
    const ZUN::vUInt128* key = nullptr;  // of the first
    size_t count = 0;
    std::array<handletd<vConstantsBlockSet>, kMaxRunDraws> constants;
    std::array<vRenderCommand::Action, kMaxRunDraws> actions;
  };

  /// A multi-draw of the ranges in m_ranges.
  struct MultiDraw {
    uint32_t count = 0;
    uint32_t drawn = 0;                              // those that are not empty
    vCommandData_MultiDrawIndexedIndirect indirect;  // where the indirect form's arguments lie
  };

  void Execute(const vxBatchRenderCommand& command);
  void ExecuteOther(const vxBatchRenderCommand& command);

  void Draw(const vxBatchRenderCommand& command);
  bool ContinuesRun(const vRstDraw& draw) const;
  void FlushRun();
  bool SetUp(const DrawSetup& setup);
  bool SelectTarget(uint16_t targetState);
  bool SamplesTarget(const vxRenderState& state) const;
  bool Issue(const vRstDraw& draw, uint32_t copies);
  /// Writes the arguments of a multi-draw that draws each indexed range once, its draws numbered by their places in
  /// the list. Nothing when the mesh has no indices, or there is no memory for an indirect draw's arguments.
  std::optional<MultiDraw> PlaceMultiDraw(std::span<const vRenderCommand::Action> actions);
  bool IssueMultiDraw(const MultiDraw& multiDraw);
  bool IssueDirect(const vCommandData_DrawInstanced& draw);
  bool IssueIndexed(const vCommandData_DrawIndexedInstanced& draw);
  template <class Indirect>
  bool IssueIndirect(const Indirect& draw);

  void Dispatch(const vxBatchRenderCommand& command);

  const TargetState& GetTargetState(const vxRenderState& state) const;
  uint32_t GetView(const vxRenderState& state) const;

  CommandContext& m_context;
  Backend& m_backend;
  vxRenderBatch& m_batch;
  vk::CommandBuffer m_commands;
  ProgramBinder m_programs;
  MeshBinder m_meshes;
  MultiDrawForm m_multiDraw;
  std::array<vk::MultiDrawIndexedInfoEXT, kMaxRunDraws> m_ranges;  // of the multi-draw being issued
  std::vector<const RenderStates*> m_renderStates;                 // by the batch's numbers; resolved on first use

  std::optional<DrawSetup> m_setup;
  bool m_canDraw = false;  // with that setup
  std::optional<uint16_t> m_targetState;
  const RenderTarget* m_target = nullptr;                               // of that state; null when nothing would show
  std::array<handletd<vDescriptorSet>, kStateDescriptorSets> m_sets{};  // of the last draw
  uint32_t m_view = 0;
  vCommandData_PushConstants m_uniforms;  // of the entry being executed
  DrawRun m_run;
  Counts m_counts;
  const ZUN::vUInt128* m_key = nullptr;        // of the command that runs, for the messages of what is refused
  const vxRenderState* m_drawState = nullptr;  // of m_setup, for the same; null outside draws
};

}  // namespace gfx
