#pragma once

#include <functional>
#include <vector>

#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/resources/RenderTarget.h"

namespace gfx {

class Backend;

/// The command buffer of a commit. It opens and closes render passes as needed, and puts a barrier between any two
/// pieces of work (a render pass, a dispatch, a copy), so each sees what those before it wrote.
class CommandContext {
 public:
  CommandContext(Backend& backend, vk::CommandBuffer commands) : m_backend(backend), m_commands(commands) {}

  Backend& GetBackend() const { return m_backend; }
  /// For commands that touch no memory, and for more of the work that was begun last.
  vk::CommandBuffer GetCommands() const { return m_commands; }

  /// Starts a piece of work outside any render pass.
  vk::CommandBuffer BeginWork();
  /// Continues the render pass on `target`, or starts one that keeps the attachments' contents.
  vk::CommandBuffer Render(const RenderTarget& target) {
    if (m_target != &target) BeginRendering(target);
    return m_commands;
  }
  void EndRendering();

  void PushLabel(const char* name);
  void PopLabel();
  void InsertLabel(const char* name);

  /// Has the submission wait for one semaphore and signal another, and runs `afterSubmit` behind it.
  void Synchronize(vk::Semaphore wait, vk::Semaphore signal, std::function<void()> afterSubmit);
  /// Submits the uploads so far, then these commands.
  void Submit();

 private:
  void BeginRendering(const RenderTarget& target);

  Backend& m_backend;
  vk::CommandBuffer m_commands;
  const RenderTarget* m_target = nullptr;
  uint32_t m_openLabels = 0;
  std::vector<vk::SemaphoreSubmitInfo> m_waits;
  std::vector<vk::SemaphoreSubmitInfo> m_signals;
  std::vector<std::function<void()>> m_afterSubmit;
};

}  // namespace gfx
