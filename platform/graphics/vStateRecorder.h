/*
 * Adds typed setters to a command stream, each of which encodes one state as an opcode and its
 * payload through a shared private template.
 */
#pragma once

#include "graphics/vCommandStream.h"
#include "graphics/vDescriptorSet.h"
#include "graphics/vStateCommands.h"

/// Encodes any number of state commands for `vCmdGroupManager::CreateStateCommand`.
class VRENDER_API vStateRecorder : public vCommandStream {
 public:
  using vCommandStream::vCommandStream;

  void SetFramebuffer(const vCommandData_FrameBuffer& data);
  void SetViewports(const vCommandData_Viewport& data);
  void SetScissors(const vCommandData_Scissor& data);
  void SetBlendState(const vCommandData_BlendState& data);
  void SetDepthStencilState(const vCommandData_DepthStencilState& data);
  void SetRasterizerState(const vCommandData_RasterizerState& data);
  void SetShaderPipeline(const vCommandData_ShaderPipeline& data);
  // A bind point at or past `kStateDescriptorSets` writes nothing.
  void SetDescriptorSet(vDescriptorSet::EBindPoint bindPoint, handletd<vDescriptorSet> set);

 private:
  // Defined in the source file, so only code there can instantiate it. The payload is copied as
  // raw bytes.
  template <class Payload>
  void Append(vStateOpcode opcode, const Payload& payload);
};
