#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/vStereoType.h"
#include "kernel/vArray.h"
#include "kernel/vStatus.h"
#include "kernel/vTVec.h"
#include "passes/vPassSystemResourceDesc.h"
#include "passes/vRenderBuffer.h"

class vPassRuntimeResource;
class vPassSystemRuntime;

/// Owns what pass systems share across runtimes and frames: render buffers, declared resources, and frame buffers.
///
/// The first group of operations takes the pass system's one lock, which a running frame holds, and may be called from
/// any thread. The others take none: the host calls them between frames. An invalid handle is logged and ignored.
class VRENDER_API vPassResourceManager {
 public:
  /// Temporaries and shared frame buffers are freed after more than this many frames without use.
  static constexpr uint32_t kMaxIdleFrames = 4;

  vPassResourceManager() = delete;

  static void Lock();
  static void Unlock();
  /// Holds the lock for a scope.
  struct ScopedLock {
    ScopedLock() { Lock(); }
    ~ScopedLock() { Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
  };

  // Render buffers; these take the lock.

  static void CreateRenderBuffer(const vRenderBuffer::Desc& desc, handletd<vRenderBuffer>* renderBuffer);
  /// Offscreen, renders into the host's textures, which stay the host's. It makes its own for a null one.
  static void CreateRenderBuffer(const vRenderBuffer::Desc& desc, handletd<vTexture> color, uint32_t colorSlice,
                                 handletd<vTexture> depth, uint32_t depthSlice, handletd<vRenderBuffer>* renderBuffer);
  /// The render buffer lives on until the last runtime that uses it has gone.
  static void DeleteRenderBuffer(handletd<vRenderBuffer> renderBuffer);
  /// Its own textures and the resources that are sized from it follow, and lose their contents.
  static void ResizeRenderBuffer(handletd<vRenderBuffer> renderBuffer, uint32_t width, uint32_t height);
  /// Not for windows. A null texture stands for one of the render buffer's own.
  static void ChangeRenderBufferTargets(handletd<vRenderBuffer> renderBuffer, handletd<vTexture> color,
                                        uint32_t colorSlice, handletd<vTexture> depth, uint32_t depthSlice);
  /// Whether the formats and the sample count are the same.
  static bool CheckCompatibility(handletd<vRenderBuffer> renderBuffer, const vRenderBuffer::Desc& desc);

  // Render buffers; these do not.

  /// It changes when an offscreen buffer is resized or gets other targets.
  static handletd<vFrameBuffer> GetFramebuffer(handletd<vRenderBuffer> renderBuffer);
  /// Index 0 gives the size, any other the second size.
  static void GetSize(handletd<vRenderBuffer> renderBuffer, ZUN::vTVec2<int>& size, uint8_t index);
  static void AddUsingPassSystemRuntime(handletd<vRenderBuffer> renderBuffer, vPassSystemRuntime* runtime);
  static void RemoveUsingPassSystemRuntime(handletd<vRenderBuffer> renderBuffer, vPassSystemRuntime* runtime);

  // Descriptions. They are counted by name id, across all runtimes.

  /// Gives the ids to undeclare later. A name that is declared already with another description is logged and fails,
  /// but the new description replaces the old one all the same. `source` names the file in that message.
  static vStatus DeclareResourcesSet(const vArray<vPassSystemResourceDesc>& descs, vArray<uint32_t>& ids,
                                     const char* source = nullptr);
  /// Gives a declared name a new description without a word: that is how a pass grows its buffer.
  static void ReplaceDesc(const vPassSystemResourceDesc& desc);
  /// A name's last declaration takes its global and temporary resources with it, but not its persistent ones.
  static vStatus UndeclareResourcesSet(const vArray<uint32_t>& ids);
  static bool IsDeclared(uint32_t id);
  /// Logs and gives null for an undeclared id. Valid until something is declared or undeclared.
  static const vPassSystemResourceDesc* GetDesc(uint32_t id);
  /// Silently null unless the id is declared with that type.
  static const vPassSystemResourceDesc* GetDesc(uint32_t id, vPassSystemResourceDesc::EType type);

  /// Whether the id is one of the nine names that stand for a runtime's render buffer, and for which eye.
  static bool IsBackBuffer(uint32_t id, vStereoType::Type* stereoType = nullptr);
  /// For a message: the back buffer's or a declared resource's name that `name` is but for letter case, or else one
  /// that it is but for one slip of the keyboard; "" when there is none.
  static std::string FindNearName(std::string_view name);
  /// The size of a render target on a render buffer of size `base`. Logs and gives (0, 0) when it has none.
  static void ComputeRenderTargetSize(uint32_t id, const ZUN::vTVec2<int>& base, ZUN::vTVec2<int>& size);

  // Resources, one getter to a context. Each creates the resource when it is first asked for and keeps the reference.

  static vPassRuntimeResource* GetPassResourceGlobal(uint32_t id);
  /// BackBufferPersistent.
  static vPassRuntimeResource* GetPassResourceLocal(uint32_t id, handletd<vRenderBuffer> renderBuffer);
  /// BackBufferTemporary.
  static vPassRuntimeResource* GetPassResourceTempRenderBuffer(uint32_t id, handletd<vRenderBuffer> renderBuffer);
  /// SharedTemporary.
  static vPassRuntimeResource* GetPassResourceTemp(uint32_t id, handletd<vRenderBuffer> renderBuffer);

  /// Equal descriptions share one frame buffer. Ask again every frame; 0 when the back-end refuses it.
  static handletd<vFrameBuffer> GetSharedFramebuffer(const vFrameBuffer::Desc& desc);
  /// Deletes it now. A handle that has aged out is ignored.
  static void ReleaseSharedFramebuffer(handletd<vFrameBuffer> framebuffer);

  /// Frees what has been idle for too long.
  static void NextFrame();
  /// Forgets all but the render buffers, and waits for the GPU.
  static void Terminate();
};
