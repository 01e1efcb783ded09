#include "graphics/vulkan/commands/CommandContext.h"

#include <algorithm>
#include <array>

#include "graphics/vGraphicsDebugTools.h"
#include "graphics/vulkan/Backend.h"

namespace gfx {

vk::CommandBuffer CommandContext::BeginWork() {
  EndRendering();
  RecordFullBarrier(m_commands);
  return m_commands;
}

void CommandContext::BeginRendering(const RenderTarget& target) {
  const auto describe = [](const RenderTarget::Attachment& attachment) {
    return vk::RenderingAttachmentInfo(attachment.view, kImageLayout);
  };
  std::array<vk::RenderingAttachmentInfo, vFrameBuffer::kMaxColorAttachments> colors;
  std::ranges::transform(target.colors, colors.begin(), describe);
  const vk::RenderingAttachmentInfo depthStencil = describe(target.depthStencil);

  const TargetFormats& formats = target.formats;
  BeginWork().beginRendering({{},
                              {{}, target.extent},
                              target.layerCount,
                              formats.viewMask,
                              formats.colorCount,
                              colors.data(),
                              formats.depth != vk::Format::eUndefined ? &depthStencil : nullptr,
                              formats.stencil != vk::Format::eUndefined ? &depthStencil : nullptr});
  m_target = &target;
}

void CommandContext::EndRendering() {
  const RenderTarget* target = std::exchange(m_target, nullptr);
  if (!target) return;
  m_commands.endRendering();
  if (target->formats.viewMask == 0) return;
  // Mesa's software driver keeps the view mask until the next render pass, and would write every timestamp up to then
  // into one query for each view. An empty pass resets it.
  m_commands.beginRendering({{}, {{}, {1, 1}}, 1});
  m_commands.endRendering();
}

void CommandContext::PushLabel(const char* name) {
  if (!m_backend.instance.HasDebugLabels()) return;
  m_commands.beginDebugUtilsLabelEXT({name});
  ++m_openLabels;
}

void CommandContext::PopLabel() {
  if (m_openLabels == 0) return;
  m_commands.endDebugUtilsLabelEXT();
  --m_openLabels;
}

void CommandContext::InsertLabel(const char* name) {
  // Only when somebody looks: the software driver never frees a label's text.
  const bool isWatched = vGraphicsDebugTools::Get() || vDebug::__Internal::s_GPUMakerActivation;
  if (isWatched && m_backend.instance.HasDebugLabels()) m_commands.insertDebugUtilsLabelEXT({name});
}

void CommandContext::Synchronize(vk::Semaphore wait, vk::Semaphore signal, std::function<void()> afterSubmit) {
  m_waits.emplace_back(wait, 0, vk::PipelineStageFlagBits2::eAllCommands);
  m_signals.emplace_back(signal, 0, vk::PipelineStageFlagBits2::eAllCommands);
  m_afterSubmit.push_back(std::move(afterSubmit));
}

void CommandContext::Submit() {
  BeginWork();  // for the host, which reads what the last copies wrote
  while (m_openLabels != 0) PopLabel();
  m_backend.uploader.Submit();
  m_backend.queue.Submit(m_commands, m_waits, m_signals);
  if (m_backend.queue.IsDeviceLost()) return;
  for (const auto& action : m_afterSubmit) action();
}

}  // namespace gfx
