#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/vConstantsBlock.h"
#include "graphics/vRenderCommand.h"
#include "graphics/vulkan/programs/ConstantsPool.h"
#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/spirv/BlockAddressing.h"

namespace gfx {

class Backend;
class Program;
struct RenderStates;
struct RenderTarget;
struct VertexInput;

/// Binds what draws and dispatches need of a program: pipeline, descriptors and constants. It lasts for one commit,
/// and records only what differs from the command before. Viewport and scissor are the pipelines' only dynamic states.
///
/// A Bind call that returns false has logged why, and the command must be dropped.
class ProgramBinder {
 public:
  using ConstantsSets = std::span<const handletd<vConstantsBlockSet>>;

  ProgramBinder(Backend& backend, vk::CommandBuffer commands) : m_backend(backend), m_commands(commands) {}

  /// The three descriptions must keep their addresses and values for the whole commit.
  bool BindGraphics(const vxRenderState& state, const RenderStates& states, const VertexInput& input,
                    const RenderTarget& target);
  bool BindCompute(const vxRenderState& state);

  /// The shaders' own push constants, for the calls of SetConstants that follow.
  void SetPushConstants(const vCommandData_PushConstants& uniforms) { m_uniforms = uniforms; }
  /// After a Bind call, before each draw or dispatch. `view` picks the eye of per-view blocks; under multiview, the
  /// shader does.
  bool SetConstants(handletd<vConstantsBlockSet> constants, uint32_t view);

  /// After BindGraphics: whether draws can become the instances of one, with this program and mesh.
  bool CanMerge() const { return m_sharesFragmentWords || m_sharesViewWords; }
  /// Draws from the first on, at least one, that differ only in blocks that each instance can have of its own, and
  /// the way that they can be merged.
  struct Mergeable {
    size_t count = 1;
    DrawMerging merging = DrawMerging::SharesFragmentWords;
  };
  Mergeable CountMergeable(ConstantsSets draws) const;
  /// In place of SetConstants, before a draw that has one instance for each of `draws`, which CountMergeable gave.
  /// When it returns false, they can still be drawn one by one.
  bool SetMergedConstants(ConstantsSets draws, DrawMerging merging, uint32_t view);
  /// Whether a pipeline of merged draws is the one bound, so that merging a few more costs no switch.
  bool IsMergedBound() const;

  /// The whole of a trace command, outside any render pass.
  void TraceRays(const vxRenderState& state, handletd<vConstantsBlockSet> constants, uint32_t view,
                 const vCommandData_TraceRays& trace);

  /// Forgets what is bound, after others have recorded commands.
  void Invalidate();

 private:
  using Words = std::array<uint32_t, vConstantsBlockSet::kSlotCount>;

  /// What the pipeline that is bound for drawing was chosen by.
  struct GraphicsChoice {
    const RenderStates* states = nullptr;
    const VertexInput* input = nullptr;
    const RenderTarget* target = nullptr;

    bool operator==(const GraphicsChoice&) const = default;
  };

  bool SelectProgram(handletd<vShaderPipeline> handle, vk::PipelineBindPoint bindPoint);
  bool BindDescriptors(const vxRenderState& state);
  void BindPipeline(vk::Pipeline pipeline);
  /// The program's block words from `first` on, written from `words[0]` on.
  void GetWords(handletd<vConstantsBlockSet> constants, uint32_t view, uint32_t first, uint32_t* words) const;
  void GetWords(const ConstantsPool::BlockSet& blocks, uint32_t view, uint32_t first, uint32_t* words) const;
  /// Where each of the program's block words lies in a set of `mask`. The draws of a run mostly share one mask, so the
  /// last is kept.
  using Places = std::array<uint8_t, vConstantsBlockSet::kSlotCount>;
  const Places& GetPlaces(uint32_t mask) const {
    return mask == m_placesMask && m_program == m_placesProgram ? m_places : FindPlaces(mask);
  }
  const Places& FindPlaces(uint32_t mask) const;
  void PushWords(const Words& words, uint32_t count);
  void PushEverything();

  Backend& m_backend;
  vk::CommandBuffer m_commands;

  handletd<vShaderPipeline> m_handle;
  Program* m_selected = nullptr;  // the handle's
  Program* m_program = nullptr;   // the one that draws: that, or its fallback
  GraphicsChoice m_choice;
  vk::Pipeline m_singlePipeline;    // of that choice; null for a program that does not draw
  vk::Pipeline m_graphicsPipeline;  // the one that is bound
  /// Of merged draws of that choice, by their way of merging, once made.
  std::array<vk::Pipeline, 2> m_mergedPipelines;
  // The ways in which draws of that choice can be merged.
  bool m_sharesFragmentWords = false;
  bool m_sharesViewWords = false;
  bool m_isMultiview = false;
  std::array<handletd<vDescriptorSet>, kStateDescriptorSets> m_sets{};
  vk::DescriptorSet m_descriptors;

  vCommandData_PushConstants m_uniforms;
  bool m_hasPushed = false;  // for this program; the next two are then what the device holds
  vCommandData_PushConstants m_pushedUniforms;
  Words m_pushedWords{};

  static constexpr uint32_t kNoMask = ~0u;
  mutable Places m_places{};
  mutable uint32_t m_placesMask = kNoMask;  // whose places m_places holds
  mutable const Program* m_placesProgram = nullptr;
  /// The sets of the draws that the last CountMergeable looked at, in order, from the first of `m_foundFor`: the rows
  /// of a merged draw are written from them without finding each set again.
  mutable std::vector<ConstantsPool::BlockSet> m_found;
  mutable const handletd<vConstantsBlockSet>* m_foundFor = nullptr;
};

}  // namespace gfx
