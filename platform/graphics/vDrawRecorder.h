#pragma once

#include "graphics/vRenderCommand.h"
#include "kernel/vExport.h"

/// Holds one draw or dispatch in a block of `vCmdGroupManager`. A later command replaces it.
class VRENDER_API vDrawRecorder {
 public:
  vDrawRecorder();
  vDrawRecorder(vDrawRecorder&& other) noexcept;
  ~vDrawRecorder();

  void Draw(const vCommandData_Draw& data);
  void DrawIndexed(const vCommandData_DrawIndexed& data);
  void DrawInstanced(const vCommandData_DrawInstanced& data);
  void DrawIndexedInstanced(const vCommandData_DrawIndexedInstanced& data);
  void MultiDrawIndexedIndirect(const vCommandData_MultiDrawIndexedIndirect& data);
  void MultiDrawIndirect(const vCommandData_MultiDrawIndirect& data);
  void Dispatch(const vCommandData_Dispatch& data);

  handlep<vRstDraw> GetCommand() const { return handlep<vRstDraw>{m_block}; }
  /// Hands the block to the caller, who frees it with `vCmdGroupManager::Delete`.
  [[nodiscard]] handlep<vRstDraw> Detach();
  /// Gives the block back. A recorder without a block records nothing.
  void Empty();

 private:
  template <class Payload>
  void Record(vRstCommand::Type type, const Payload& payload);

  vRstDraw* m_block;
};
