/*
 * Keeps the list of render states enabled on a device and turns each draw, dispatch, trace or
 * clear into a command that carries them. The public calls wrap their data in an action and hand
 * it to Issue. Issue has Describe order the states by priority, creates the command and pushes it,
 * then pushes a null command to end its effect. The enabled states persist from one command to the
 * next until they are disabled.
 */
#include "frame/vStateContext.h"

#include <algorithm>
#include <span>

#include "frame/vPushContext.h"
#include "graphics/vGraphicsCore.h"

// Describe copies up to kMaxStates entries into the command's array without checking bounds, so
// the two sizes must match.
static_assert(vStateContext::kMaxStates == vRenderCommand::kMaxStates);

// Enabling a state twice keeps its first priority. A null state, a full list or a priority out of
// range is ignored without notice. The range matters to Describe, which counts down from Highest
// until it has found every state and would not meet one above it.
void vStateContext::EnableState(handletd<vRstState> state, EPriority priority) {
  if (!state || m_stateCount == kMaxStates || priority < EPriority::Lowest || priority > EPriority::Highest) return;
  const std::span enabled(m_states.data(), m_stateCount);
  if (std::ranges::find(enabled, state, &EnabledState::state) == enabled.end())
    m_states[m_stateCount++] = {priority, state};
}

void vStateContext::DisableState(handletd<vRstState> state) {
  const std::span enabled(m_states.data(), m_stateCount);
  const auto found = std::ranges::find(enabled, state, &EnabledState::state);
  // The last entry fills the gap, which can change the order among equal priorities: disabling A
  // in A, B, C leaves C, B.
  if (found != enabled.end()) *found = m_states[--m_stateCount];
}

void vStateContext::ExecuteDraw(vPushContext& context, handlep<vRstDraw> draw) const {
  if (draw) Issue(context, draw->type, draw->action);
}

// The temporary action lives until Issue returns, which is long enough, as Issue only lends its
// address to the creation of the command.
void vStateContext::Dispatch(vPushContext& context, const vCommandData_Dispatch& dispatch) const {
  Issue(context, vRstCommand::Dispatch, vRenderCommand::Action::From(dispatch));
}

void vStateContext::TraceRays(vPushContext& context, const vCommandData_TraceRays& rays) const {
  Issue(context, vRstCommand::TraceRays, vRenderCommand::Action::From(rays));
}

void vStateContext::ClearCurrent(vPushContext& context, const vCommandData_ClearCurrentFBO& clear) const {
  Issue(context, vRstCommand::ClearFramebuffer, vRenderCommand::Action::From(vPackedClear::Pack(clear)));
}

void vStateContext::ClearTexture(vPushContext& context, const vCommandData_Clear& clear) const {
  Issue(context, vRstCommand::ClearTexture, vRenderCommand::Action::From(vPackedClear::Pack(clear)));
}

// Walks the list once for each priority, highest first. With A at a low priority, B at a higher
// one and C at A's, the command gets B, A, C. An empty list skips the loop and leaves the mesh
// unset.
vRenderCommand::Desc vStateContext::Describe(const vPushContext& context, vRstCommand::Type type,
                                             const vRenderCommand::Action* action) const {
  vRenderCommand::Desc desc{.constants = context.constantsBlockSet, .type = type, .action = action};
  if (m_stateCount > 0) desc.mesh = m_inputAssembly;
  // States of equal priority keep the order of the list.
  for (auto priority = static_cast<int32_t>(EPriority::Highest); desc.stateCount < m_stateCount; --priority)
    for (const EnabledState& enabled : std::span(m_states.data(), m_stateCount))
      if (enabled.priority == EPriority{priority}) desc.states[desc.stateCount++] = enabled.state;
  return desc;
}

const vxBatchRenderCommand* vStateContext::_CompileStates(vPushContext& context, vRstCommand::Type type,
                                                          const vRenderCommand::Action* action) const {
  return vGraphicsCore::CreateRenderCommand(context.renderBatch, Describe(context, type, action));
}

void vStateContext::_ClearStates(vPushContext& context, const vxBatchRenderCommand* command) const {
  // If no command could be created, Issue has already pushed null, and a second one would add
  // nothing.
  if (command) vGraphicsCore::PushRenderCommand(context.renderBatch, context.NextCommandId(), nullptr);
}

void vStateContext::Issue(vPushContext& context, vRstCommand::Type type, const vRenderCommand::Action& action) const {
  const vxBatchRenderCommand* command = _CompileStates(context, type, &action);
  vGraphicsCore::PushRenderCommand(context.renderBatch, context.NextCommandId(), command);
  _ClearStates(context, command);
}
