/*
 * Turns the engine's graphics calls into work for a render batch, and ends frames. A recording
 * call stores either a drawable command or a closure under a 128-bit sort key; a closure runs
 * later with a CommandContext, so it captures handles and values by copy and looks resources up
 * only then. Without a backend GetRenderBatch gives null, and the recording calls accept a null
 * batch and do nothing. Commit hands the frame to the backend under its lock, then runs
 * completions and callbacks once the lock is released.
 */
#include <algorithm>
#include <bit>
#include <string>

#include "graphics/vDriverCommands.h"
#include "graphics/vGraphicsCore.h"
#include "graphics/vRasterizerManager.h"
#include "graphics/vRasterizerScheduler.h"
#include "graphics/vulkan/Backend.h"
#include "graphics/vulkan/commands/CommandContext.h"
#include "graphics/vulkan/commands/RenderBatch.h"
#include "graphics/vulkan/commands/Transfers.h"
#include "graphics/vulkan/resources/Swapchain.h"

using namespace gfx;

namespace vGraphicsCore {

EGraphicsAPI GetRenderingAPI() { return EGraphicsAPI::Vulkan; }

vxResourceBatch* AcquireResourceBatch() {
  static vxResourceBatch s_batch;
  // One static object stands for every resource batch, so there is nothing to release. It only
  // tells callers that a backend exists; the memory itself comes from the backend's frameMemory.
  return Backend::Get() ? &s_batch : nullptr;
}

void ReleaseResourceBatch(vxResourceBatch*) {}

void* AllocateResourceMemory(vxResourceBatch*, size_t size, size_t alignment) {
  const LockedBackend backend;
  // The alignment is rounded up to a power of two: 24 becomes 32, and 0 becomes 1.
  return backend ? backend->frameMemory.Allocate(size, std::bit_ceil(alignment)) : nullptr;
}

vxRenderBatch* GetRenderBatch(EGraphicsAPI, uint32_t deviceIndex, uint32_t) {
  Backend* backend = Backend::Get();
  return backend ? backend->GetRenderBatch(deviceIndex) : nullptr;
}

void* AllocateRenderMemory(vxRenderBatch* batch, size_t size, size_t alignment) {
  return batch ? batch->Allocate(size, std::bit_ceil(alignment)) : nullptr;
}

vxRenderState ResolveRenderState(vxRenderBatch* batch, std::span<const handletd<vRstState>> groups,
                                 handletd<vStatesOverride> override) {
  return batch ? batch->ResolveState(groups, override) : vxRenderState();
}

vxBatchRenderCommand* AllocateRenderCommand(vxRenderBatch* batch, vxBatchRenderCommand* previous) {
  vxBatchRenderCommand* command = batch ? batch->AllocateCommand() : nullptr;
  // When allocation fails, the previous command's link is set to null, so the chain ends there
  // rather than pointing at garbage.
  if (previous) previous->next = command;
  return command;
}

const vxBatchRenderCommand* CreateRenderCommand(vxRenderBatch* batch, const vRenderCommand::Desc& desc) {
  // An Operation command carries an index into the batch's own list of closures, which only
  // PushOperation can give out, so a caller may not build one here.
  if (!desc.action || desc.type == vRstCommand::None || desc.type == vRstCommand::Operation) return nullptr;
  vxBatchRenderCommand* command = AllocateRenderCommand(batch, nullptr);
  if (!command) return nullptr;
  // The count is capped at the size of the states array, so an excessive stateCount cannot read
  // past it. No override applies on this path.
  command->state =
      batch->ResolveState(std::span(desc.states).first(std::min(desc.stateCount, vRenderCommand::kMaxStates)), {});
  command->mesh = desc.mesh;
  command->constants = desc.constants;
  // The action is copied into the command, so the caller's may be a local variable, as the
  // barrier's is in __faststorefence.
  command->draw = {desc.type, *desc.action};
  return command;
}

void PushRenderCommand(vxRenderBatch* batch, const ZUN::vUInt128& key, const vxBatchRenderCommand* command) {
  if (batch && command) batch->Push(key, command);
}

void SetContext(vxRenderBatch* batch, const ZUN::vUInt128&, handletd<vFrameBuffer> backBuffer) {
  // A capture that names no frame buffer falls back to this one. It is read when the capture is
  // pushed, so SetContext has to come first.
  if (batch) batch->context = backBuffer;
}

void BeginRenderMode(vxRenderBatch* batch, const ZUN::vUInt128& key, ZUN::_vFlags<ERenderMode, uint8_t> modes) {
  if (!batch) return;
  batch->PushOperation(key, [modes](CommandContext& context) {
    context.InsertLabel(("Render mode " + std::to_string(modes.GetBits())).c_str());
  });
}

void Blit(vxRenderBatch* batch, const ZUN::vUInt128& key, const vCommandData_Blit& blit) {
  if (batch) batch->PushOperation(key, [blit](CommandContext& context) { gfx::Blit(context, blit); });
}

void StretchTexture(vxRenderBatch* batch, const ZUN::vUInt128& key, handletd<vTexture> source,
                    handletd<vTexture> destination) {
  if (!batch) return;
  batch->PushOperation(key, [source, destination](CommandContext& context) {
    const auto whole = [&](handletd<vTexture> handle) -> vCommandData_Blit::Side {
      // The lookup waits until the closure runs, because the texture may have died since the call.
      // A dead one gives an empty side; a live one gives the full extent of level 0.
      const Texture* texture = FindTexture(context.GetBackend(), handle);
      if (!texture) return {};
      const vk::Extent3D extent = texture->GetExtent(0);
      return {.handle = handle.value,
              .zone = {0, 0, static_cast<float>(extent.width), static_cast<float>(extent.height)}};
    };
    gfx::Blit(context, {.source = whole(source), .destination = whole(destination)});
  });
}

void CallInOrder(vxRenderBatch* batch, const ZUN::vUInt128& key, std::function<void()> action) {
  // The action runs on the CPU while the commands around it are being recorded, not when the GPU
  // reaches that point.
  if (batch) batch->PushOperation(key, [action = std::move(action)](CommandContext&) { action(); });
}

void Resolve(vxRenderBatch* batch, const ZUN::vUInt128& key, const vCommandData_Resolve& resolve) {
  if (batch) batch->PushOperation(key, [resolve](CommandContext& context) { gfx::Resolve(context, resolve); });
}

void GenerateMips(vxRenderBatch* batch, const ZUN::vUInt128& key, const vCommandData_GenerateMips& mips) {
  if (!batch) return;
  batch->PushOperation(key, [mips](CommandContext& context) {
    // RecordMips gets its command buffer from BeginWork, which closes an open render pass and
    // orders the work after what came before.
    if (const Texture* texture = FindTexture(context.GetBackend(), mips.texture))
      RecordMips(context.BeginWork(), *texture);
  });
}

void __faststorefence(vxRenderBatch* batch, const ZUN::vUInt128& key, uint32_t flags) {
  const auto action = vRenderCommand::Action::From(vCommandData_MemoryBarrier{flags});
  PushRenderCommand(batch, key, CreateRenderCommand(batch, {.type = vRstCommand::MemoryBarrier, .action = &action}));
}

void StartTimer(vxRenderBatch* batch, const ZUN::vUInt128& key, ZUN::Profiler::vName name) {
  if (!batch) return;
  // The timer gets its number now, while its timestamp is written when the closure runs. Open
  // timers form a stack: after starting 0 and then 1, the first stop ends 1 and the second ends 0.
  const uint32_t timer = batch->openTimers.emplace_back(batch->GetBackend().timers.Add(name));
  batch->PushOperation(key, [timer](CommandContext& context) {
    context.GetBackend().timers.Write(context, timer, GpuTimers::Edge::Start);
  });
}

void StopTimer(vxRenderBatch* batch, const ZUN::vUInt128& key) {
  // A stop without a matching start is ignored.
  if (!batch || batch->openTimers.empty()) return;
  batch->PushOperation(key, [timer = batch->openTimers.back()](CommandContext& context) {
    context.GetBackend().timers.Write(context, timer, GpuTimers::Edge::Stop);
  });
  batch->openTimers.pop_back();
}

void PushMarker(vxRenderBatch* batch, const ZUN::vUInt128& key, const vCommandData_PushDebugMarker& marker) {
  if (!batch) return;
  // The name ends at the first zero, or fills the whole array if there is none. It is copied
  // because the closure outlives the marker.
  const std::string name(marker.name.begin(), std::ranges::find(marker.name, '\0'));
  batch->PushOperation(key, [name](CommandContext& context) { context.PushLabel(name.c_str()); });
}

void PopMarker(vxRenderBatch* batch, const ZUN::vUInt128& key) {
  if (batch) batch->PushOperation(key, [](CommandContext& context) { context.PopLabel(); });
}

void Present(vxRenderBatch* batch, const ZUN::vUInt128&, const vCommandData_Present& present) {
  if (!batch) return;
  // A final operation has no sort key, so the key given to Present plays no part in its place.
  batch->PushFinalOperation([handle = present.frameBuffer](CommandContext& context) {
    const auto* frameBuffer = context.GetBackend().frameBuffers.Find(handle);
    Swapchain* swapchain = frameBuffer ? (*frameBuffer)->GetSwapchain() : nullptr;
    const RenderTarget* target = swapchain ? (*frameBuffer)->GetTarget(vStereoType::Mono) : nullptr;
    // Nothing is presented if the frame buffer has died, has no swapchain, or has no mono target
    // at present.
    if (!target) return;
    if (const Surface picture = GetSingleSampled(context, target->GetFirstColor()))
      swapchain->Present(context, picture);
  });
}

void Commit(uint32_t frameId, bool wait) {
  // These callbacks run before the lock is taken, so what they do comes ahead of the backend's
  // commit.
  vRasterizerScheduler::RunCallbacks();
  std::vector<std::function<void()>> completions;
  bool justLost = false;
  // The lock lasts only for this block. Completions such as those of read-backs take it
  // themselves, so they are collected here and called after it.
  if (const LockedBackend backend; backend) {
    completions = backend->Commit(frameId, wait);
    justLost = backend->queue.TakeLossNotice();
  }
  for (const auto& completion : completions) completion();
  for (const auto& callback : GetCommitCallbacks()) callback();
  // The loss is raised last, when this frame's completions and commit callbacks have already run.
  // TakeLossNotice was read under the lock, but listeners are called without it.
  if (justLost) vRasterizerManager::GetInstance()->RaiseEvent(vRasterizerManager::DeviceEvent::Lost);
}

uint64_t GetCommitCount() {
  const LockedBackend backend;
  // The current frame is still being built and does not count: while frame 5 is current, the
  // result is 4.
  return backend ? backend->queue.GetCurrentFrame() - 1 : 0;
}

void EnsureCommitEnd() {
  // Waits for the frame before the current one, since the current one has not been committed yet.
  if (const LockedBackend backend; backend) backend->queue.WaitForFrame(backend->queue.GetCurrentFrame() - 1);
}

void FlushAndRefreshMemory() {
  if (const LockedBackend backend; backend) backend->Trim();
}

}  // namespace vGraphicsCore
