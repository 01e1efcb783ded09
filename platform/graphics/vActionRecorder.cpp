/*
 * Turns each action into the form that commands carry and writes it at position 0 of the inherited
 * stream, which then ends after the newest action.
 */
#include "graphics/vActionRecorder.h"

void vActionRecorder::ClearFramebuffer(const vCommandData_ClearCurrentFBO& data) {
  // Packing comes first, so the recording holds 8-bit colour and the eye as mask bits.
  const auto action = vRenderCommand::Action::From(vPackedClear::Pack(data));
  Write(0, static_cast<uint32_t>(vRstCommand::ClearFramebuffer), &action, sizeof action);
}

void vActionRecorder::MemBarrier(const vCommandData_MemoryBarrier& data) {
  const auto action = vRenderCommand::Action::From(data);
  Write(0, static_cast<uint32_t>(vRstCommand::MemoryBarrier), &action, sizeof action);
}

void vPacketActionRecorder::SetPushConstants(const vCommandData_PushConstants& data) {
  const auto action = vRenderCommand::Action::From(data);
  Write(0, static_cast<uint32_t>(vRstCommand::PushConstants), &action, sizeof action);
}
