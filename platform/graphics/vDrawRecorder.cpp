/*
 * Fills one command block, which the recorder owns from construction until Detach, Empty or a move
 * takes it away. Each public draw call passes its command type and payload to Record, which does
 * the writing. A recorder whose block is null owns nothing and never gets another.
 */
#include "graphics/vDrawRecorder.h"

#include <utility>

#include "graphics/vCmdGroupManager.h"

vDrawRecorder::vDrawRecorder() : m_block(vCmdGroupManager::AllocateDrawCommand()) {}

vDrawRecorder::vDrawRecorder(vDrawRecorder&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}

vDrawRecorder::~vDrawRecorder() { Empty(); }

template <class Payload>
void vDrawRecorder::Record(vRstCommand::Type type, const Payload& payload) {
  // Type and action are replaced together, so the block never pairs one command's type with
  // another's payload.
  if (m_block) *m_block = {type, vRenderCommand::Action::From(payload)};
}

void vDrawRecorder::Draw(const vCommandData_Draw& data) { Record(vRstCommand::Draw, data); }

void vDrawRecorder::DrawIndexed(const vCommandData_DrawIndexed& data) { Record(vRstCommand::DrawIndexed, data); }

void vDrawRecorder::DrawInstanced(const vCommandData_DrawInstanced& data) { Record(vRstCommand::DrawInstanced, data); }

void vDrawRecorder::DrawIndexedInstanced(const vCommandData_DrawIndexedInstanced& data) {
  Record(vRstCommand::DrawIndexedInstanced, data);
}

void vDrawRecorder::MultiDrawIndexedIndirect(const vCommandData_MultiDrawIndexedIndirect& data) {
  Record(vRstCommand::MultiDrawIndexedIndirect, data);
}

void vDrawRecorder::MultiDrawIndirect(const vCommandData_MultiDrawIndirect& data) {
  Record(vRstCommand::MultiDrawIndirect, data);
}

void vDrawRecorder::Dispatch(const vCommandData_Dispatch& data) { Record(vRstCommand::Dispatch, data); }

handlep<vRstDraw> vDrawRecorder::Detach() { return std::exchange(m_block, nullptr); }

// The member is cleared as the block is handed over, so a second Empty, or the destructor, passes
// null instead of freeing it twice.
void vDrawRecorder::Empty() { vCmdGroupManager::DeallocateDrawCommand(std::exchange(m_block, nullptr)); }
