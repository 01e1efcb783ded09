/*
 * Each setter adds one command at the stream's current end, so commands stand in the order of the
 * calls. Nothing is merged: setting a state twice leaves two commands.
 */
#include "graphics/vStateRecorder.h"

template <class Payload>
void vStateRecorder::Append(vStateOpcode opcode, const Payload& payload) {
  // The whole structure is written, unused array entries included: one viewport still takes 196
  // bytes of payload.
  Write(GetStream().Size(), static_cast<uint32_t>(opcode), &payload, sizeof payload);
}

void vStateRecorder::SetFramebuffer(const vCommandData_FrameBuffer& data) { Append(vStateOpcode::FrameBuffer, data); }

void vStateRecorder::SetViewports(const vCommandData_Viewport& data) { Append(vStateOpcode::Viewports, data); }

void vStateRecorder::SetScissors(const vCommandData_Scissor& data) { Append(vStateOpcode::Scissors, data); }

void vStateRecorder::SetBlendState(const vCommandData_BlendState& data) { Append(vStateOpcode::BlendState, data); }

void vStateRecorder::SetDepthStencilState(const vCommandData_DepthStencilState& data) {
  Append(vStateOpcode::DepthStencilState, data);
}

void vStateRecorder::SetRasterizerState(const vCommandData_RasterizerState& data) {
  Append(vStateOpcode::RasterizerState, data);
}

void vStateRecorder::SetShaderPipeline(const vCommandData_ShaderPipeline& data) {
  Append(vStateOpcode::ShaderPipeline, data);
}

void vStateRecorder::SetDescriptorSet(vDescriptorSet::EBindPoint bindPoint, handletd<vDescriptorSet> set) {
  const auto index = static_cast<uint32_t>(bindPoint);
  if (index >= kStateDescriptorSets) return;
  // Relies on the three descriptor set opcodes being consecutive and in the order of the bind
  // points: index 2 gives 7 + 2 = 9, DescriptorSet2.
  Append(static_cast<vStateOpcode>(static_cast<uint32_t>(vStateOpcode::DescriptorSet0) + index), set);
}
