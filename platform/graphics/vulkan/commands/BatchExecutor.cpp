/*
 * Turns a sorted batch of commands into Vulkan calls, holding draws back so that runs of like ones
 * can be recorded as one call. Run walks the entries, and Execute sends draws to Draw, which
 * gathers them in m_run, and flushes that run before a command of another kind is recorded.
 * FlushRun cuts the run into parts that can share constants and issues each as an instanced draw,
 * a multi-draw or single draws. Waiting draws rely on the setup that was bound when their run
 * began, so a change of setup must flush them first.
 */
#include "graphics/vulkan/commands/BatchExecutor.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/Refusal.h"
#include "graphics/vulkan/commands/Clears.h"
#include "graphics/vulkan/commands/CommandContext.h"
#include "graphics/vulkan/commands/RenderBatch.h"
#include "graphics/vulkan/programs/ProgramStore.h"

namespace gfx {
namespace {

/// Merged draws have a pipeline of their own, which a shorter run is not worth making or switching to.
constexpr size_t kMinMergedDraws = 8;
/// Once that pipeline is bound, as between the runs of a material in the buffers of two index widths, two draws are
/// worth it.
constexpr size_t kMinDrawsOnMergedPipeline = 2;
/// Instancing a run of one range saves a cost for each draw and adds one for each vertex, so it is for small draws.
/// Larger ones of one range become a multi-draw, which finds their constants the same way.
constexpr uint32_t kMaxInstancedVertices = 256;
/// The arguments of an indirect multi-draw lie in a constants block.
constexpr size_t kMaxIndirectDraws = vConstantsBlock::kMaxSize / sizeof(vk::DrawIndexedIndirectCommand);

/// A multi-draw is issued whole, since each call would number its draws from 0. The direct form carries its ranges in
/// the command, which spares the frame thread writing them and lets the software device take the draws as one.
BatchExecutor::MultiDrawForm ChooseMultiDraw(const Device& device) {
  // Merged draws find their constants by draw number, which a shader can read only with this
  // feature. Without it maxDraws stays 0, which turns multi-draws off but leaves instancing.
  if (!device.GetFeatures().vulkan11.shaderDrawParameters) return {};
  // The cap is the length of m_ranges: a device that takes 2048 draws gets 1024, and one that
  // takes only 4 goes on to the indirect test.
  if (device.GetMaxMultiDrawCount() >= kMinMergedDraws)
    return {.isDirect = true,
            .maxDraws = std::min<uint32_t>(device.GetMaxMultiDrawCount(), BatchExecutor::kMaxRunDraws)};
  // The device must take a full block of arguments in one call, or IssueIndirect would split them
  // and the second call would number its draws from 0 again.
  if (device.GetFeatures().core.multiDrawIndirect && device.GetLimits().maxDrawIndirectCount >= kMaxIndirectDraws)
    return {.maxDraws = kMaxIndirectDraws};
  return {};
}

// Indirect draws fail this even when they use indices, since their ranges lie in a buffer and not
// in the action.
bool IsIndexed(vRstCommand::Type type) {
  return type == vRstCommand::DrawIndexed || type == vRstCommand::DrawIndexedInstanced;
}

/// The range of an indexed draw that IsMergeable allows.
vk::MultiDrawIndexedInfoEXT GetIndexedRange(vRstCommand::Type type, const vRenderCommand::Action& action) {
  if (type == vRstCommand::DrawIndexed) {
    const auto data = action.As<vCommandData_DrawIndexed>();
    return {data.firstIndex, data.indexCount, static_cast<int32_t>(data.firstVertex)};
  }
  const auto data = action.As<vCommandData_DrawIndexedInstanced>();
  return {data.firstIndex, data.indexCount, static_cast<int32_t>(data.firstVertex)};
}

/// Draws it once, as instance 0.
vk::DrawIndexedIndirectCommand ToIndirect(const vk::MultiDrawIndexedInfoEXT& range) {
  // The two structures order their fields differently: a range of first index 6, 36 indices and
  // vertex offset 100 becomes {36, 1, 6, 100, 0}.
  return {range.indexCount, 1, range.firstIndex, range.vertexOffset, 0};
}

/// Whether it draws its range once, as instance 0.
bool DrawsOnce(const vRstDraw& draw) {
  // Merging turns draws into instances or numbered draws of one instance, so a draw with several
  // instances, or a first instance other than 0, has to stay out.
  const auto isOnce = [](const auto& data) { return data.instanceCount == 1 && data.firstInstance == 0; };
  switch (draw.type) {
    case vRstCommand::Draw:
    case vRstCommand::DrawIndexed: return true;
    case vRstCommand::DrawInstanced: return isOnce(draw.action.As<vCommandData_DrawInstanced>());
    case vRstCommand::DrawIndexedInstanced: return isOnce(draw.action.As<vCommandData_DrawIndexedInstanced>());
    default: return false;
  }
}

/// Of a draw that DrawsOnce.
uint32_t CountVertices(const vRstDraw& draw) {
  // FlushRun also asks this of runs whose draws are of another kind. The answer then changes
  // nothing that is drawn, because merging needs drawsOnce as well.
  switch (draw.type) {
    case vRstCommand::Draw: return draw.action.As<vCommandData_Draw>().vertexCount;
    case vRstCommand::DrawIndexed: return draw.action.As<vCommandData_DrawIndexed>().indexCount;
    case vRstCommand::DrawInstanced: return draw.action.As<vCommandData_DrawInstanced>().vertexCount;
    default: return draw.action.As<vCommandData_DrawIndexedInstanced>().indexCount;
  }
}

// Padding and unused bytes are compared too, so equal values may be taken for different ones. That
// costs a merge, not a wrong draw.
template <class T>
bool HaveSameBytes(const T& first, const T& second) {
  return std::memcmp(&first, &second, sizeof(T)) == 0;
}

/// Nothing when it is empty, or more than the device can take.
std::optional<vk::Viewport> GetViewport(const TargetState& state, vk::Extent2D extent,
                                        const vk::PhysicalDeviceLimits& limits) {
  vk::Viewport viewport(0, 0, extent.width, extent.height, 0, 1);
  if (state.flags & TargetState::kHasViewport) {
    const auto [x, y, width, height] = state.viewport;
    viewport = vk::Viewport(x, y, width, height, 0, 1);
    // A range of two zeros counts as not given and leaves the depth at 0 to 1.
    if (state.depthRange != std::array<float, 2>{}) {
      // Limits a depth to 0 to 1, so 1.5 becomes 1. The comparison is false for NaN, which
      // therefore becomes 0.
      const auto toUnit = [](float depth) { return depth > 0 ? std::min(depth, 1.0f) : 0; };
      viewport.setMinDepth(toUnit(state.depthRange[0])).setMaxDepth(toUnit(state.depthRange[1]));
    }
  }
  // An empty viewport is no error, so it is passed over without a message.
  if (viewport.width <= 0 || viewport.height <= 0) return std::nullopt;
  if (viewport.width > limits.maxViewportDimensions[0] || viewport.height > limits.maxViewportDimensions[1] ||
      std::min(viewport.x, viewport.y) < limits.viewportBoundsRange[0] ||
      std::max(viewport.x + viewport.width, viewport.y + viewport.height) > limits.viewportBoundsRange[1]) {
    Refuse("a draw was dropped: its viewport is beyond the device's limits");
    return std::nullopt;
  }
  // Upside down, which puts y = +1 in the top row.
  return viewport.setY(viewport.y + viewport.height).setHeight(-viewport.height);
}

bool IsAttached(const Texture& texture, const RenderTarget& target) {
  // The storage is compared and not the texture, so another texture on the same image counts as
  // attached too.
  const auto sharesImage = [&](const RenderTarget::Attachment& attachment) {
    return attachment.surface && &attachment.surface.texture->GetStorage() == &texture.GetStorage();
  };
  return sharesImage(target.depthStencil) ||
         std::ranges::any_of(std::span(target.colors).first(target.formats.colorCount), sharesImage);
}

/// The entries come in the order of their keys, not that in which they and their commands were pushed, so each entry,
/// its command and its set of blocks lie apart from the last. The processor fetches what names the command this many
/// places ahead, the command at the nearer distance, and the set, which only the command names, at the nearest.
constexpr size_t kEntriesAhead = 24;
constexpr size_t kCommandsAhead = 16;
constexpr size_t kSetsAhead = 8;
// Each step reads what the one before it fetched. Entry 24 is fetched at entry 0, its command at
// entry 8 and its set at entry 16, which holds only while the distances keep this order.
static_assert(kSetsAhead < kCommandsAhead && kCommandsAhead < kEntriesAhead);

void ReadAhead(const ConstantsPool& constants, const vxRenderBatch::SortedEntries& entries, size_t next) {
  // The first entries get less of this: entry 10 has only its set fetched ahead, at entry 2. Only
  // the first command of an entry is fetched, not those chained after it.
  if (const size_t coming = next + kEntriesAhead; coming < entries.size()) entries.Prefetch(coming);
  if (const size_t coming = next + kCommandsAhead; coming < entries.size())
    __builtin_prefetch(entries.GetCommand(coming));
  if (const size_t coming = next + kSetsAhead; coming < entries.size())
    constants.Prefetch(entries.GetCommand(coming)->constants);
}

// Returns false so that the issuing methods can report and refuse in one statement.
bool RefuseRange(const char* what) {
  Refuse("a draw was dropped: its mesh has too few %s", what);
  return false;
}

}  // namespace

// Members are initialized in the order of their declaration, so m_backend and m_commands must stay
// declared before the binders that are built from them. m_renderStates gets one null for each
// state selection the batch has now; SetUp drops draws whose number lies beyond these.
BatchExecutor::BatchExecutor(CommandContext& context, vxRenderBatch& batch)
    : m_context(context),
      m_backend(context.GetBackend()),
      m_batch(batch),
      m_commands(context.GetCommands()),
      m_programs(m_backend, m_commands),
      m_meshes(m_backend, m_commands),
      m_multiDraw(ChooseMultiDraw(m_backend.device)),
      m_renderStates(batch.GetStateSelections().size()) {}

BatchExecutor::Counts BatchExecutor::Run() {
  // Lives until Run returns, so that it also covers the last flush, which can still refuse draws.
  const CommandOriginScope origins(m_batch, m_key, m_drawState);
  const vxRenderBatch::SortedEntries entries = m_batch.Sort();
  for (size_t i = 0; i < entries.size(); ++i) {
    ReadAhead(m_backend.programs->constants, entries, i);
    m_key = &entries.GetKey(i);
    // Loose uniforms last for one entry. Without this, those of the entry before would reach a
    // draw that sets none.
    m_uniforms = {};
    for (const vxBatchRenderCommand* command = entries.GetCommand(i); command; command = command->next)
      Execute(*command);
  }
  // No later command flushes the last run, so it must be issued here, before the key is cleared.
  FlushRun();
  m_key = nullptr;
  return m_counts;
}

void BatchExecutor::Execute(const vxBatchRenderCommand& command) {
  const vRstCommand::Type type = command.draw.type;
  // Relies on the draw types lying next to each other in the enumeration, from Draw to
  // MultiDrawIndirect.
  if (type >= vRstCommand::Draw && type <= vRstCommand::MultiDrawIndirect) {
    Draw(command);
  } else if (type == vRstCommand::PushConstants) {
    // Needs no flush, since a waiting run has its own copy of its uniforms. ContinuesRun compares
    // the two when the next draw comes.
    m_uniforms = command.draw.action.As<vCommandData_PushConstants>();
  } else if (type != vRstCommand::None) {
    // The waiting draws come before this command in the order of the batch. They are flushed while
    // m_drawState still points to their state.
    FlushRun();
    m_drawState = nullptr;
    // FlushRun leaves the run's uniforms set, even when no draw was waiting, so those of this
    // entry have to be set again.
    m_programs.SetPushConstants(m_uniforms);
    ExecuteOther(command);
    // The command may have ended the pass or bound another program. Forgetting the setup makes the
    // next draw go through SetUp even if its state and mesh are the same as before.
    m_setup.reset();
  }
}

void BatchExecutor::ExecuteOther(const vxBatchRenderCommand& command) {
  const vRenderCommand::Action& action = command.draw.action;
  const TargetState& targetState = GetTargetState(command.state);
  switch (command.draw.type) {
    case vRstCommand::ClearTexture: ClearNamedTarget(m_context, targetState, action.As<vPackedClear>()); break;
    case vRstCommand::ClearFramebuffer:
      if (const RenderTarget* target = FindRenderTarget(m_backend, targetState.frameBuffer, targetState.GetEye())) {
        ClearTarget(m_context, *target, targetState, action.As<vPackedClear>());
      }
      break;
    // Whatever comes next starts behind a barrier.
    case vRstCommand::MemoryBarrier: m_context.EndRendering(); break;
    case vRstCommand::Dispatch: Dispatch(command); break;
    case vRstCommand::TraceRays:
      // Tracing cannot be recorded inside a render pass. BeginWork ends the open one and records a
      // full barrier.
      m_context.BeginWork();
      m_programs.TraceRays(command.state, command.constants, GetView(command.state),
                           action.As<vCommandData_TraceRays>());
      break;
    case vRstCommand::Operation:
      // An index beyond the list runs nothing, but the bindings below are still forgotten.
      if (const auto index = action.As<uint32_t>(); index < m_batch.GetOperations().size()) {
        m_batch.GetOperations()[index](m_context);
      }
      // The operation gets the whole context and can record anything, so no binding is taken to
      // have survived it. Resetting m_targetState makes SelectTarget set the viewport and scissor
      // again.
      m_programs.Invalidate();
      m_meshes.Invalidate();
      m_targetState.reset();
      break;
    default: Refuse("a command of the unknown type %u was dropped", static_cast<uint32_t>(command.draw.type));
  }
}

void BatchExecutor::Draw(const vxBatchRenderCommand& command) {
  const DrawSetup setup = {command.state, command.mesh};
  if (m_setup != setup) {
    // Must come before m_setup is replaced: the waiting draws need the old bindings, and
    // m_drawState points into the old setup.
    FlushRun();
    m_setup = setup;
    m_drawState = &m_setup->state;
    // The result is kept, so later draws of a setup that failed are dropped without trying it
    // again.
    m_canDraw = SetUp(setup);
  }
  if (!m_canDraw) return;
  if (!ContinuesRun(command.draw)) {
    // Leaves the count at 0, so this draw becomes the first of the new run.
    FlushRun();
    m_run.key = m_key;
    m_run.draw = command.draw;
    m_run.uniforms = m_uniforms;
    m_run.drawsOnce = DrawsOnce(command.draw);
    m_run.isUniform = true;
  } else if (!HaveSameBytes(command.draw.action, m_run.draw.action)) {
    // Stays false until the next run starts, since one differing range rules out instancing the
    // whole run.
    m_run.isUniform = false;
  }
  // There is room, because ContinuesRun turns down a full run: the 1025th draw of a kind flushes
  // the first 1024 and starts again at place 0.
  m_run.actions[m_run.count] = command.draw.action;
  m_run.constants[m_run.count++] = command.constants;
}

bool BatchExecutor::ContinuesRun(const vRstDraw& draw) const {
  // The uniforms are pushed once for a whole run, so a draw with others cannot join it.
  if (m_run.count == 0 || m_run.count == kMaxRunDraws || draw.type != m_run.draw.type ||
      !HaveSameBytes(m_uniforms, m_run.uniforms)) {
    return false;
  }
  // Indexed draws only, which is how the meshes that share buffers draw, whatever their sizes.
  return HaveSameBytes(draw.action, m_run.draw.action) || (m_multiDraw.maxDraws != 0 && IsIndexed(draw.type) &&
                                                           m_run.drawsOnce && m_programs.CanMerge() && DrawsOnce(draw));
}

void BatchExecutor::FlushRun() {
  // The count is taken and zeroed at once, so flushing twice issues nothing twice. The arrays keep
  // their contents, which the spans below read.
  const size_t count = std::exchange(m_run.count, 0);
  // What is refused now belongs to the draws of the run.
  const ZUN::vUInt128* const current = std::exchange(m_key, count != 0 ? m_run.key : m_key);
  ProgramBinder::ConstantsSets rest(m_run.constants.data(), count);
  std::span<const vRenderCommand::Action> actions(m_run.actions.data(), count);
  m_programs.SetPushConstants(m_run.uniforms);
  // A run of one small range becomes the instances of one draw, any other run of indexed draws a multi-draw.
  const bool isInstanced = m_run.isUniform && CountVertices(m_run.draw) <= kMaxInstancedVertices;
  const bool isMultiDraw = !isInstanced && IsIndexed(m_run.draw.type) && m_multiDraw.maxDraws != 0;
  // Asked anew for each part, because the answer changes on the way: once one part has bound the
  // merged pipeline, a later part of 3 draws can merge where 8 were needed before.
  const auto minMerged = [&] { return m_programs.IsMergedBound() ? kMinDrawsOnMergedPipeline : kMinMergedDraws; };
  const bool mayMerge =
      count >= minMerged() && m_programs.CanMerge() && m_run.drawsOnce && (isInstanced || isMultiDraw);
  while (!rest.empty()) {
    // The loop moves on by this count, so CountMergeable must return at least 1 for a list that is
    // not empty.
    const ProgramBinder::Mergeable mergeable =
        mayMerge ? m_programs.CountMergeable(rest) : ProgramBinder::Mergeable{.count = rest.size()};
    size_t size = mergeable.count;
    // Cuts the part to what one call takes, so that the draw numbers match the rows of constants.
    // The remainder is counted again on the next turn.
    if (isMultiDraw) size = std::min<size_t>(size, m_multiDraw.maxDraws);
    const auto draws = rest.first(size);
    const auto ranges = actions.first(size);
    rest = rest.subspan(size);
    actions = actions.subspan(size);
    const bool merges = mayMerge && size >= minMerged();
    // Checked before any merged constants are set. When there is nowhere to put the arguments, the
    // part falls back to single draws below.
    const std::optional<MultiDraw> multiDraw = merges && isMultiDraw ? PlaceMultiDraw(ranges) : std::nullopt;
    if (merges && (isInstanced || multiDraw) && m_programs.SetMergedConstants(draws, mergeable.merging, m_view)) {
      if (multiDraw) {
        // When all ranges were empty or refused, no call is made. Otherwise ten draws with one
        // empty range count as nine draws and one call.
        if (multiDraw->drawn != 0 && IssueMultiDraw(*multiDraw)) m_counts.draws += multiDraw->drawn;
      } else if (Issue(m_run.draw, static_cast<uint32_t>(size))) {
        m_counts.draws += static_cast<uint32_t>(size);
      }
    } else {
      for (size_t i = 0; i < size; ++i) {
        // A draw whose constants cannot be set is dropped and not counted, and the others of the
        // part still go out.
        if (m_programs.SetConstants(draws[i], m_view) && Issue({m_run.draw.type, ranges[i]}, 1)) ++m_counts.draws;
      }
    }
  }
  // Gives the key back to the command that caused the flush, for its own messages.
  m_key = current;
}

bool BatchExecutor::SetUp(const DrawSetup& setup) {
  const vxRenderState& state = setup.state;
  // SelectTarget comes last because it changes the recorded viewport and scissor, which a draw
  // without a program or valid states should not cause.
  if (!state.shaderPipeline || state.pipelineState >= m_renderStates.size() || !SelectTarget(state.targetState))
    return false;
  const VertexInput* input = m_meshes.Bind(setup.mesh);
  if (!input) return false;

  // A reference into the vector, so that the assignment below fills the slot and later setups with
  // this number skip Resolve.
  const RenderStates*& states = m_renderStates[state.pipelineState];
  if (!states) states = &m_backend.renderStates.Resolve(m_backend, m_batch.GetStateSelections()[state.pipelineState]);
  // A draw that samples an attachment, usually the depth, must see what the draws before it wrote.
  if (std::exchange(m_sets, state.descriptorSets) != state.descriptorSets && SamplesTarget(state))
    m_context.EndRendering();
  // If the pass was ended above, a new one starts here; BeginRendering puts a full barrier before
  // it, which makes the earlier writes visible. Setups that keep the same descriptor sets are not
  // searched again.
  m_context.Render(*m_target);
  return m_programs.BindGraphics(state, *states, *input, *m_target);
}

bool BatchExecutor::SelectTarget(uint16_t targetState) {
  // For the same number as last time the earlier answer stands, and a null m_target means it was a
  // refusal.
  if (std::exchange(m_targetState, targetState) == targetState) return m_target != nullptr;

  // GetTargetState and GetView take a render state, so the number is wrapped in one.
  const vxRenderState state = {.targetState = targetState};
  const TargetState& wanted = GetTargetState(state);
  m_view = GetView(state);
  m_target = FindRenderTarget(m_backend, wanted.frameBuffer, wanted.GetEye());
  const auto viewport = m_target ? GetViewport(wanted, m_target->extent, m_backend.device.GetLimits()) : std::nullopt;
  if (!viewport) {
    // Also forgets a target that exists but has no usable viewport, so that the shortcut above
    // gives the same refusal next time.
    m_target = nullptr;
    return false;
  }
  m_commands.setViewport(0, *viewport);
  m_commands.setScissor(0, GetScissor(wanted, m_target->extent));
  return true;
}

// Needs m_target, so SetUp calls it only after SelectTarget has succeeded. Handles that find no
// set or texture count as not sampling.
bool BatchExecutor::SamplesTarget(const vxRenderState& state) const {
  const auto isAttached = [&](handletd<vTexture> handle) {
    const auto* texture = m_backend.textures.Find(handle);
    return texture && IsAttached(**texture, *m_target);
  };
  return std::ranges::any_of(state.descriptorSets, [&](handletd<vDescriptorSet> handle) {
    const ResourceSet* set = m_backend.programs->resourceSets.Find(handle);
    return set && set->HasTexture(isAttached);
  });
}

bool BatchExecutor::Issue(const vRstDraw& draw, uint32_t copies) {
  const vRenderCommand::Action& action = draw.action;
  const auto repeated = [&](auto data) {
    // A merged draw has one instance, so 12 copies make 12 instances. A single draw is issued with
    // copies 1 and keeps its own count.
    data.instanceCount *= copies;
    return data;
  };
  switch (draw.type) {
    case vRstCommand::Draw: {
      const auto data = action.As<vCommandData_Draw>();
      return IssueDirect({data.vertexCount, copies, data.firstVertex, 0});
    }
    case vRstCommand::DrawIndexed: {
      const auto data = action.As<vCommandData_DrawIndexed>();
      return IssueIndexed({data.indexCount, copies, data.firstIndex, data.firstVertex, 0});
    }
    case vRstCommand::DrawInstanced: return IssueDirect(repeated(action.As<vCommandData_DrawInstanced>()));
    case vRstCommand::DrawIndexedInstanced:
      return IssueIndexed(repeated(action.As<vCommandData_DrawIndexedInstanced>()));
    // Indirect draws ignore copies. They fail DrawsOnce, so FlushRun issues them one at a time.
    case vRstCommand::MultiDrawIndirect: return IssueIndirect(action.As<vCommandData_MultiDrawIndirect>());
    default: return IssueIndirect(action.As<vCommandData_MultiDrawIndexedIndirect>());
  }
}

auto BatchExecutor::PlaceMultiDraw(std::span<const vRenderCommand::Action> actions) -> std::optional<MultiDraw> {
  if (!m_meshes.HasIndices()) {
    RefuseRange("indices");
    return std::nullopt;
  }
  // Each draw finds its row of constants by its number in the multi-draw, so one that is dropped keeps its place and
  // draws nothing. A first instance would do as well, but the software device takes it for an offset into the
  // vertices too.
  const auto count = static_cast<uint32_t>(actions.size());
  MultiDraw multiDraw = {.count = count};
  for (uint32_t i = 0; i < count; ++i) {
    // The direct form reads m_ranges when it is issued, so IssueMultiDraw must run before the next
    // multi-draw is placed.
    vk::MultiDrawIndexedInfoEXT& range = m_ranges[i] = GetIndexedRange(m_run.draw.type, actions[i]);
    if (range.indexCount == 0) continue;
    if (!m_meshes.HoldsIndices(range.firstIndex, range.indexCount)) {
      RefuseRange("indices");
      // If draw 3 is refused, draw 4 still has number 4 and finds its own row.
      range.indexCount = 0;
    } else if (!m_meshes.HoldsVertexOffset(range.vertexOffset)) {
      RefuseRange("vertices");
      range.indexCount = 0;
    } else {
      ++multiDraw.drawn;
    }
  }
  if (m_multiDraw.isDirect) return multiDraw;

  using Arguments = vk::DrawIndexedIndirectCommand;
  ConstantsPool& pool = m_backend.programs->constants;
  // Each argument structure takes 20 bytes, so 100 draws need 2000. The count is at most
  // kMaxIndirectDraws in this form, so the size fits a block.
  const auto block = pool.CreateBlock({.size = static_cast<uint32_t>(count * sizeof(Arguments))});
  auto* arguments = static_cast<Arguments*>(pool.Map(block, 0));
  if (!arguments) return std::nullopt;
  std::ranges::transform(std::span(m_ranges).first(count), arguments, ToIndirect);
  // Takes the shape of an indirect draw from the batch, so that IssueIndirect can check and record
  // both.
  multiDraw.indirect = {count, vConstantsBlock::GetOffset(block), pool.GetBuffer()};
  return multiDraw;
}

bool BatchExecutor::IssueMultiDraw(const MultiDraw& multiDraw) {
  if (!m_multiDraw.isDirect) return IssueIndirect(multiDraw.indirect);
  // One instance, starting at 0. The null at the end makes each range use its own vertex offset
  // instead of a common one.
  m_commands.drawMultiIndexedEXT(multiDraw.count, m_ranges.data(), 1, 0, sizeof(vk::MultiDrawIndexedInfoEXT), nullptr);
  ++m_counts.calls;
  return true;
}

bool BatchExecutor::IssueDirect(const vCommandData_DrawInstanced& draw) {
  // An empty draw is legal and draws nothing, so it returns false without a message and is not
  // counted.
  if (draw.vertexCount == 0 || draw.instanceCount == 0) return false;
  if (!m_meshes.HoldsVertices(draw.firstVertex, draw.vertexCount)) return RefuseRange("vertices");
  if (!m_meshes.HoldsInstances(draw.firstInstance, draw.instanceCount)) return RefuseRange("instances");
  m_commands.draw(draw.vertexCount, draw.instanceCount, draw.firstVertex, draw.firstInstance);
  ++m_counts.calls;
  return true;
}

bool BatchExecutor::IssueIndexed(const vCommandData_DrawIndexedInstanced& draw) {
  if (draw.indexCount == 0 || draw.instanceCount == 0) return false;
  if (!m_meshes.HoldsIndices(draw.firstIndex, draw.indexCount)) return RefuseRange("indices");
  if (!m_meshes.HoldsVertexOffset(static_cast<int32_t>(draw.firstVertex))) return RefuseRange("vertices");
  if (!m_meshes.HoldsInstances(draw.firstInstance, draw.instanceCount)) return RefuseRange("instances");
  m_commands.drawIndexed(draw.indexCount, draw.instanceCount, draw.firstIndex, static_cast<int32_t>(draw.firstVertex),
                         draw.firstInstance);
  ++m_counts.calls;
  return true;
}

template <class Indirect>
bool BatchExecutor::IssueIndirect(const Indirect& draw) {
  constexpr bool kIndexed = std::is_same_v<Indirect, vCommandData_MultiDrawIndexedIndirect>;
  constexpr uint32_t kStride = kIndexed ? sizeof(vk::DrawIndexedIndirectCommand) : sizeof(vk::DrawIndirectCommand);
  if (draw.drawCount == 0 || !draw.buffer) return false;
  if (kIndexed && !m_meshes.HasIndices()) return RefuseRange("indices");
  const BufferRecord* record = m_backend.buffers.Find(draw.buffer);
  // Vulkan wants the offset to be a multiple of 4. The product is made in 64 bits: 0x10000000
  // draws of 16 bytes are 2^32 bytes, which would wrap to 0 in 32.
  if (!record || draw.offset % sizeof(uint32_t) != 0 ||
      draw.offset + uint64_t{draw.drawCount} * kStride > record->storage->GetSize()) {
    Refuse("a draw was dropped: the buffer %#x does not hold its arguments", draw.buffer.value);
    return false;
  }

  // The limit is 1 on a device without multi-draw.
  const uint32_t limit = m_backend.device.GetLimits().maxDrawIndirectCount;
  // With a limit of 1, three indexed draws become three calls, 20 bytes apart. The counter has 64
  // bits because the limit can be as large as 2^32 - 1, and adding it could wrap a smaller one.
  for (uint64_t done = 0; done < draw.drawCount; done += limit) {
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(draw.drawCount - done, limit));
    if constexpr (kIndexed) {
      m_commands.drawIndexedIndirect(record->storage->Get(), draw.offset + done * kStride, count, kStride);
    } else {
      m_commands.drawIndirect(record->storage->Get(), draw.offset + done * kStride, count, kStride);
    }
    ++m_counts.calls;
  }
  return true;
}

void BatchExecutor::Dispatch(const vxBatchRenderCommand& command) {
  const auto [x, y, z] = command.draw.action.As<vCommandData_Dispatch>();
  // Returns before BeginWork, so an empty dispatch does not end the open render pass.
  if (x == 0 || y == 0 || z == 0 || !command.state.shaderPipeline) return;
  const auto& limit = m_backend.device.GetLimits().maxComputeWorkGroupCount;
  if (x > limit[0] || y > limit[1] || z > limit[2]) {
    Refuse("a dispatch of %u by %u by %u groups is more than the device can take", x, y, z);
    return;
  }
  // Dispatches are not allowed inside a render pass, and the barrier lets this one see what was
  // written before it.
  m_context.BeginWork();
  if (m_programs.BindCompute(command.state) && m_programs.SetConstants(command.constants, GetView(command.state))) {
    m_commands.dispatch(x, y, z);
  }
}

// A number out of range falls back to the first state, so the batch must hold at least one.
const TargetState& BatchExecutor::GetTargetState(const vxRenderState& state) const {
  const std::span<const TargetState> states = m_batch.GetTargetStates();
  return states[state.targetState < states.size() ? state.targetState : 0];
}

uint32_t BatchExecutor::GetView(const vxRenderState& state) const {
  return GetTargetState(state).GetEye() == vStereoType::Right ? 1 : 0;
}

}  // namespace gfx
