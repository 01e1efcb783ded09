#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "graphics/vulkan/Refusal.h"
#include "graphics/vulkan/Vulkan.h"
#include "graphics/vulkan/commands/CommandGroups.h"
#include "graphics/vulkan/commands/GpuTimers.h"
#include "graphics/vulkan/commands/SampleSpreader.h"
#include "graphics/vulkan/device/Device.h"
#include "graphics/vulkan/device/FrameQueue.h"
#include "graphics/vulkan/device/HandlePool.h"
#include "graphics/vulkan/device/Instance.h"
#include "graphics/vulkan/device/MemoryAllocator.h"
#include "graphics/vulkan/device/Uploader.h"
#include "graphics/vulkan/resources/Buffer.h"
#include "graphics/vulkan/resources/FrameBuffer.h"
#include "graphics/vulkan/resources/Mesh.h"
#include "graphics/vulkan/resources/RenderStates.h"
#include "graphics/vulkan/resources/Sampler.h"
#include "graphics/vulkan/resources/Texture.h"
#include "kernel/vFrameAllocator.h"

namespace gfx {

struct ProgramStore;

/// All that a running back-end owns. Its parts are in the order of their dependence, and go in the reverse.
/// Take a `LockedBackend` to use it; only the frame thread's recording calls do without.
class Backend {
 public:
  /// False, after a log line, when there is no usable device.
  static bool Start(bool validation);
  static void Stop();
  /// Null while none runs.
  static Backend* Get();

  Backend(std::unique_ptr<Instance> instance, std::unique_ptr<Device> device);
  ~Backend();

  /// Destroys an owner of GPU objects once the device has finished the current frame.
  template <class Object>
  void Retire(Object object) {
    m_deleter.Retire(queue.GetCurrentFrame(), std::move(object));
  }
  /// Runs `completion` in a commit after the device has finished the current frame, in order, without the lock.
  void WhenFinished(std::function<void()> completion);
  /// Makes the next commit wait for the device.
  void RequestWait() { m_waitRequested = true; }

  vxRenderBatch* GetRenderBatch(uint32_t deviceIndex);
  uint32_t CountObjects() const;
  /// Of the last commit that drew.
  uint32_t GetDrawCount() const { return m_drawCount; }
  /// The device's calls for those draws, fewer where draws were merged.
  uint32_t GetDrawCallCount() const { return m_drawCallCount; }

  /// Executes and submits the batches, and returns the completions that are due.
  std::vector<std::function<void()>> Commit(uint32_t frameId, bool wait);
  /// Waits for the device, and frees what it can.
  void Trim();

 private:
  struct Completion {
    FrameIndex frame;
    std::function<void()> run;
  };

  bool HasCommands() const;
  void ExecuteBatches(uint32_t frameId);
  void EndFrame();

  std::unique_ptr<Instance> m_instance;
  std::unique_ptr<Device> m_device;

 public:
  const Instance& instance;
  const Device& device;
  MemoryAllocator memory;
  FrameQueue queue;
  Uploader uploader;
  GpuTimers timers;
  ZUN::vFrameAllocator frameMemory;  ///< Host memory that lasts until the commit.

  HandlePoolBase::Registry pools;
  HandlePool<vBuffer, BufferRecord> buffers{pools};
  HandlePool<vTexture, std::shared_ptr<Texture>> textures{pools};
  HandlePool<vImage, ImageRecord> images{pools};
  HandlePool<vSampler, Sampler> samplers{pools};
  HandlePool<vLayout, LayoutRecord> layouts{pools};
  HandlePool<vRstMesh, MeshRecord> meshes{pools};
  HandlePool<vBlendState, vBlendState::Desc> blendStates{pools};
  HandlePool<vDepthStencilState, vDepthStencilState::Desc> depthStencilStates{pools};
  HandlePool<vRasterizerState, vRasterizerState::Desc> rasterizerStates{pools};
  HandlePool<vStatesOverride, vStatesOverride::Desc> statesOverrides{pools};
  HandlePool<vFrameBuffer, std::unique_ptr<FrameBuffer>> frameBuffers{pools};
  HandlePool<vRstState, StateGroup> stateGroups{pools};
  HandlePool<vRstAction, ActionGroup> actionGroups{pools};
  HandlePool<vRstPacketAction, ActionGroup> packetActionGroups{pools};

  FrameGroups frameGroups;
  std::set<VertexInput> vertexInputs;
  RenderStatesCache renderStates;
  SampleSpreader sampleSpreader;
  std::unique_ptr<ProgramStore> programs;

 private:
  std::array<std::unique_ptr<vxRenderBatch>, kMaxDevices> m_batches;
  std::deque<Completion> m_completions;  // oldest first
  DeferredDeleter m_deleter;
  bool m_waitRequested = false;
  uint32_t m_drawCount = 0;
  uint32_t m_drawCallCount = 0;
};

/// What runs at the end of every commit, whichever back-end runs. Registered on the frame thread.
std::vector<std::function<void()>>& GetCommitCallbacks();

/// The running back-end, if there is one, with its lock held. A thread may take the lock again.
class LockedBackend {
 public:
  LockedBackend();

  explicit operator bool() const { return m_backend != nullptr; }
  Backend* operator->() const { return m_backend; }
  Backend& operator*() const { return *m_backend; }

 private:
  std::lock_guard<std::recursive_mutex> m_lock;
  Backend* m_backend;
};

/// The frame of every creation call: `*out` becomes what `create(backend)` returns, or 0 when no back-end runs.
template <class Tag, class Create>
void CreateObject(handletd<Tag>* out, Create create) {
  if (!out) return;
  const LockedBackend backend;
  *out = backend ? create(*backend) : handletd<Tag>();
}

/// The whole of most deletion calls.
template <class Tag, class Record>
void DeleteObject(HandlePool<Tag, Record> Backend::*pool, handletd<Tag> handle) {
  if (!handle) return;
  if (const LockedBackend backend; backend) ((*backend).*pool).Delete(handle);
}

}  // namespace gfx
