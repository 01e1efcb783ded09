#pragma once

#include <array>
#include <cstdint>

#include "graphics/vRenderCommand.h"
#include "kernel/vExport.h"
#include "kernel/vRefPtr.h"

struct vPushContext;

/// The states that apply to what a pass issues while it executes: draws, dispatches, ray traces and clears.
///
/// Callers enable a state before the commands it is for and disable it after them; the list outlives the frame. Where
/// two states set the same thing, the higher priority wins. One context serves one device, on the frame thread.
class VRENDER_API vStateContext : public ZUN::vRefPtrObject {
 public:
  /// 0 to 7; the named ones are those that the engine uses.
  enum class EPriority : int32_t { Lowest = 0, Shader = 1, Pass = 3, Material = 5, Highest = 7 };

  static constexpr uint32_t kMaxStates = 8;

  /// Ignores a null state, one that is enabled already, a ninth one and a priority out of range.
  void EnableState(handletd<vRstState> state, EPriority priority);
  void DisableState(handletd<vRstState> state);
  /// The mesh of the draws that follow; callers set it back to none after them.
  void SetInputAssembly(handletd<vRstMesh> mesh) { m_inputAssembly = mesh; }

  /// Issues nothing for a null draw record.
  void ExecuteDraw(vPushContext& context, handlep<vRstDraw> draw) const;
  void Dispatch(vPushContext& context, const vCommandData_Dispatch& dispatch) const;
  void TraceRays(vPushContext& context, const vCommandData_TraceRays& rays) const;
  /// Clears the frame buffer that the enabled states bind.
  void ClearCurrent(vPushContext& context, const vCommandData_ClearCurrentFBO& clear) const;
  void ClearTexture(vPushContext& context, const vCommandData_Clear& clear) const;

  /// The command that the enabled states, highest priority first, make of an action.
  vRenderCommand::Desc Describe(const vPushContext& context, vRstCommand::Type type,
                                const vRenderCommand::Action* action) const;
  /// Makes one command of the enabled states and an action, which is copied.
  const vxBatchRenderCommand* _CompileStates(vPushContext& context, vRstCommand::Type type,
                                             const vRenderCommand::Action* action) const;
  /// Pushes the empty command that ends the states of `command`, if there is one.
  void _ClearStates(vPushContext& context, const vxBatchRenderCommand* command) const;

 private:
  struct EnabledState {
    EPriority priority = EPriority::Lowest;
    handletd<vRstState> state;
  };

  void Issue(vPushContext& context, vRstCommand::Type type, const vRenderCommand::Action& action) const;

  std::array<EnabledState, kMaxStates> m_states{};
  uint32_t m_stateCount = 0;
  handletd<vRstMesh> m_inputAssembly;
};
