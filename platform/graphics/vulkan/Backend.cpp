/*
 * Starts and stops the one running back-end, and turns the recorded batches into submitted work at
 * each commit. Deletions and completions are stamped with the queue's current frame, and are
 * released once the finished frame has reached that stamp. A commit therefore runs in a fixed
 * order: execute the batches, end the frame, wait as far as needed, then collect.
 */
#include "graphics/vulkan/Backend.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "graphics/vulkan/commands/BatchExecutor.h"
#include "graphics/vulkan/commands/CommandContext.h"
#include "graphics/vulkan/commands/RenderBatch.h"
#include "graphics/vulkan/programs/ProgramStore.h"
#include "graphics/vulkan/spirv/GlslCompiler.h"
#include "kernel/vImmortal.h"

namespace gfx {
namespace {

constexpr size_t kFrameMemoryPageSize = kMiB;

// A back-end that the host never stops is left alone at exit, when static caches still delete their objects.
std::atomic<Backend*> s_backend = nullptr;

std::recursive_mutex& GetMutex() {
  static ZUN::vImmortal<std::recursive_mutex> s_mutex;
  return *s_mutex;
}

}  // namespace

std::vector<std::function<void()>>& GetCommitCallbacks() {
  static ZUN::vImmortal<std::vector<std::function<void()>>> s_callbacks;
  return *s_callbacks;
}

// The lock is declared before the pointer, so the pointer is read with the lock held, and `Stop`
// on another thread cannot clear it while this object lives.
LockedBackend::LockedBackend() : m_lock(GetMutex()), m_backend(Backend::Get()) {}

bool Backend::Start(bool validation) {
  const std::lock_guard lock(GetMutex());
  // Lets the reasons for a failed start be logged again when a later attempt fails in the same
  // way.
  ForgetRefusals();
  auto instance = Instance::Create(validation);
  auto device = instance ? Device::Create(*instance) : nullptr;
  if (!device) return false;

  auto backend = std::make_unique<Backend>(std::move(instance), std::move(device));
  // The global pointer is set only after this check, so `Get` never returns a back-end without a
  // valid queue.
  if (!backend->queue.IsValid()) return false;
  s_backend = backend.release();
  PrewarmGlslCompiler();
  return true;
}

void Backend::Stop() {
  const std::lock_guard lock(GetMutex());
  // Declared after the lock, so the back-end is destroyed while the lock is still held; by then
  // `Get` returns null already.
  const std::unique_ptr<Backend> stopped(s_backend.exchange(nullptr));
}

Backend* Backend::Get() { return s_backend.load(std::memory_order_acquire); }

Backend::Backend(std::unique_ptr<Instance> ownInstance, std::unique_ptr<Device> ownDevice)
    : m_instance(std::move(ownInstance)),
      m_device(std::move(ownDevice)),
      instance(*m_instance),
      device(*m_device),
      memory(device),
      queue(device),
      uploader(*this),
      frameMemory(kFrameMemoryPageSize, alignof(std::max_align_t)) {
  programs = std::make_unique<ProgramStore>(*this, pools);
  for (auto& batch : m_batches) batch = std::make_unique<vxRenderBatch>(*this);
}

Backend::~Backend() {
  // Only with the device idle may the deleter collect up to the current frame rather than the
  // finished one.
  queue.WaitIdle();
  m_deleter.Collect(queue.GetCurrentFrame());
}

void Backend::WhenFinished(std::function<void()> completion) {
  m_completions.push_back({queue.GetCurrentFrame(), std::move(completion)});
}

vxRenderBatch* Backend::GetRenderBatch(uint32_t deviceIndex) {
  return deviceIndex < kMaxDevices ? m_batches[deviceIndex].get() : nullptr;
}

uint32_t Backend::CountObjects() const {
  uint32_t count = 0;
  for (const HandlePoolBase* pool : pools) count += pool->GetCount();
  return count;
}

std::vector<std::function<void()>> Backend::Commit(uint32_t frameId, bool wait) {
  programs->constants.RunUpdaters();
  const FrameIndex frame = queue.GetCurrentFrame();
  if (HasCommands()) ExecuteBatches(frameId);
  EndFrame();

  // Read after the batches have run, so a wait requested while they execute counts for this
  // commit; the exchange makes it hold for one commit only.
  wait |= std::exchange(m_waitRequested, false);
  // Without a wait, the host stays at most `kFramesInFlight - 1` frames ahead: were that constant
  // 3, frame 10 would wait for frame 8. The `min` stops the first frames from wrapping below 0.
  queue.WaitForFrame(wait ? frame : frame - std::min(frame, FrameQueue::kFramesInFlight - 1));
  m_deleter.Collect(queue.GetFinishedFrame());

  std::vector<std::function<void()>> due;
  // Stamps never decrease along the queue, so the first completion that is not due ends the
  // search.
  for (; !m_completions.empty() && m_completions.front().frame <= queue.GetFinishedFrame(); m_completions.pop_front()) {
    due.push_back(std::move(m_completions.front().run));
  }
  return due;
}

bool Backend::HasCommands() const {
  return std::ranges::any_of(m_batches, [](const auto& batch) { return !batch->IsEmpty(); });
}

void Backend::ExecuteBatches(uint32_t frameId) {
  const vk::CommandBuffer commands = queue.BeginCommands();
  // The recorded commands are then dropped, as `Commit` goes on to `EndFrame`, which resets the
  // batches.
  if (!commands) return;

  CommandContext context(*this, commands);
  context.InsertLabel(("Frame " + std::to_string(frameId)).c_str());
  timers.BeginCommit(context);
  BatchExecutor::Counts counts;
  for (const auto& batch : m_batches) {
    if (batch->IsEmpty()) continue;
    const BatchExecutor::Counts batchCounts = BatchExecutor(context, *batch).Run();
    counts.draws += batchCounts.draws;
    counts.calls += batchCounts.calls;
  }
  if (counts.draws != 0) {
    m_drawCount = counts.draws;
    m_drawCallCount = counts.calls;
  }
  for (const auto& batch : m_batches) {
    for (const Operation& operation : batch->GetFinalOperations()) operation(context);
  }
  timers.EndCommit(context);
  context.Submit();
}

void Backend::EndFrame() {
  programs->constants.EndFrame();
  uploader.Submit();
  for (const auto& batch : m_batches) batch->Reset();
  // Must come before the queue ends the frame, so that deleted objects are stamped with the frame
  // whose commands may still use them.
  for (HandlePoolBase* pool : pools) pool->Collect(m_deleter, queue.GetCurrentFrame());
  frameMemory.Reset();
  memory.ReleasePagesMappedAhead();
  queue.EndFrame();
}

void Backend::Trim() {
  uploader.Finish();
  // With the device idle, only commands that are still to be committed can need what has been deleted.
  if (HasCommands()) {
    m_deleter.Collect(queue.GetFinishedFrame());
  } else {
    // Both calls use the current frame, so what the pools hand over here is freed by the next
    // line.
    for (HandlePoolBase* pool : pools) pool->Collect(m_deleter, queue.GetCurrentFrame());
    m_deleter.Collect(queue.GetCurrentFrame());
  }
  // Comes last, so that blocks emptied by the collection above can go too.
  memory.ReleaseEmptyBlocks();
}

}  // namespace gfx
