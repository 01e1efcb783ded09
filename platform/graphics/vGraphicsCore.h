#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/vBuffer.h"
#include "graphics/vCaptureDescription.h"
#include "graphics/vDrawNamer.h"
#include "graphics/vFrameBuffer.h"
#include "graphics/vGraphicsAPI.h"
#include "graphics/vImage.h"
#include "graphics/vLayout.h"
#include "graphics/vMemoryBarrier.h"
#include "graphics/vProgramOperations.h"
#include "graphics/vRayTracingOperations.h"
#include "graphics/vReadBack.h"
#include "graphics/vRenderCommand.h"
#include "graphics/vRstMesh.h"
#include "graphics/vSampler.h"
#include "graphics/vStatesOverride.h"
#include "graphics/vTexture.h"
#include "graphics/vTransferCommands.h"
#include "kernel/vExport.h"
#include "kernel/vFlags.h"
#include "kernel/vProfiler.h"
#include "kernel/vUInt128.h"

/// The operations of the graphics back-end, which `vBackendManager` starts.
///
/// Resource calls may come from any thread, with or without a batch. They copy their data, and take effect in call
/// order, ahead of all render commands of the next commit. A failed creation logs why and gives handle 0. A deleted
/// object still serves the commands of the next commit, and its memory goes when the device has finished with it.
///
/// Recording calls and `Commit` belong to the frame thread. Commands run in the order of their 128-bit keys, equal keys
/// in the order pushed. The back-end orders accesses to textures and buffers itself. A command that names a dead
/// object is dropped.
///
/// Clip space has y up and depth from -1 to 1. Pixels and texels count from the top left corner.
///
/// Without a running back-end every call is harmless.
namespace vGraphicsCore {

VRENDER_API EGraphicsAPI GetRenderingAPI();

// Origins: where the work comes from that the back-end's messages tell of

/// What the back-end turns down on this thread during the scope's life is said to come from `origin`, a pass of a
/// pass-system file say, unless an inner scope names another. A null origin names none. `origin` must outlive the scope.
class VRENDER_API vOriginScope {
 public:
  explicit vOriginScope(const char* origin);
  ~vOriginScope();
  vOriginScope(const vOriginScope&) = delete;
  vOriginScope& operator=(const vOriginScope&) = delete;

 private:
  const char* m_previous;
};

/// The same for the commands of `batch` with keys from `first` to `last`, whatever runs them. A range that two origins
/// name has none. `origin` must stay valid until the batch is committed. Frame thread only.
VRENDER_API void NameOrigin(vxRenderBatch* batch, const ZUN::vUInt128& first, const ZUN::vUInt128& last,
                            const char* origin);

/// What the back-end turns down of a draw of `batch` with a key from `first` to `last` names what `namer` says it
/// draws, after its origin. Several namers may share a range; the first that knows the state answers. `namer` must
/// stay valid until the batch is committed. Frame thread only.
VRENDER_API void NameDraws(vxRenderBatch* batch, const ZUN::vUInt128& first, const ZUN::vUInt128& last,
                           const vDrawNamer* namer);

/// What the back-end turns down of the hit groups of ray-tracing programs that are made on this thread during the
/// scope's life names what `namer` says they trace, after its origin. A null namer names none. `namer` must outlive the
/// scope.
class VRENDER_API vHitGroupNamesScope {
 public:
  explicit vHitGroupNamesScope(const vHitGroupNamer* namer);
  ~vHitGroupNamesScope();
  vHitGroupNamesScope(const vHitGroupNamesScope&) = delete;
  vHitGroupNamesScope& operator=(const vHitGroupNamesScope&) = delete;

 private:
  const vHitGroupNamer* m_previous;
};

// Resource batches

VRENDER_API vxResourceBatch* AcquireResourceBatch();
VRENDER_API void ReleaseResourceBatch(vxResourceBatch* batch);
/// Host memory that is valid until `GetCommitCount` changes; null when there is none.
VRENDER_API void* AllocateResourceMemory(vxResourceBatch* batch, size_t size, size_t alignment);

// Buffers

/// Only a structured buffer may be empty.
VRENDER_API void CreateBuffer(vxResourceBatch* batch, const vBuffer::Desc& desc, handletd<vBuffer>* out,
                              EMemoryType memory = EMemoryType::Static);
VRENDER_API void UpdateBuffer(vxResourceBatch* batch, handletd<vBuffer> buffer, const void* data, uint32_t offset,
                              uint32_t size, EMemoryType memory = EMemoryType::Static);
/// Sets `size` bytes from `offset` on to zero, ahead of the draws of this frame and behind those of the frames before.
/// Where the host writes the buffer itself, as it fills a new one, whole pages of memory are given back and mapped
/// again in the background, ready for its writes: for a range that is written soon.
VRENDER_API void ZeroBuffer(vxResourceBatch* batch, handletd<vBuffer> buffer, uint32_t offset, uint32_t size);
/// Gives the buffer a new size and contents (zeros without data). Meshes and descriptor sets follow.
VRENDER_API void ResizeBuffer(vxResourceBatch* batch, handletd<vBuffer> buffer, const void* data, uint32_t size,
                              EMemoryType memory = EMemoryType::Static);
/// Makes the buffer `size` bytes long and keeps its bytes, which the draws of every frame, earlier ones of this frame
/// too, read where they were; the bytes that it gains are undefined until written, since a buffer that grows is
/// mostly filled a range at a time. Meshes and descriptor sets follow. A size below the buffer's changes nothing;
/// false, with the buffer as it was, when there is no memory for it.
VRENDER_API bool GrowBuffer(vxResourceBatch* batch, handletd<vBuffer> buffer, uint32_t size);
/// Fills the buffer with the 32-bit value; with zeros when `value` is null.
VRENDER_API void ClearBuffer(vxResourceBatch* batch, handletd<vBuffer> buffer, vBuffer::ClearDesc::Type type,
                             const void* value);
/// Copies in order. The two ranges of a move may overlap.
VRENDER_API void MoveBuffers(vxResourceBatch* batch, std::span<const vBuffer::Move> moves);
/// Fills `destination` with one 64-bit device address for each buffer and offset; 0 for handle 0.
VRENDER_API void TranslateBufferHandles(vxResourceBatch* batch, const handletd<vBuffer>* buffers,
                                        const uint32_t* offsets, uint32_t count, handletd<vBuffer> destination);
VRENDER_API void DeleteBuffer(vxResourceBatch* batch, handletd<vBuffer> buffer);

// Textures, images and samplers

/// An uncompressed texture starts zeroed; a depth texture, at depth 1. A sample count that the device lacks gives the
/// next that it has.
VRENDER_API void CreateTexture(vxResourceBatch* batch, const vTexture::ResourceDesc& desc, handletd<vTexture>* out);
VRENDER_API void UpdateTexture(vxResourceBatch* batch, handletd<vTexture> texture,
                               const vTexture::TransferDesc& transfer);
VRENDER_API void DeleteTexture(vxResourceBatch* batch, handletd<vTexture> texture);
/// What the back-end's messages call the texture, `resource "Depth"` say, in place of its handle. Any thread.
VRENDER_API void NameTexture(handletd<vTexture> texture, const char* name);
VRENDER_API void CreateImage(vxResourceBatch* batch, const vImage::Desc& desc, handletd<vImage>* out);
VRENDER_API void DeleteImage(vxResourceBatch* batch, handletd<vImage> image);
VRENDER_API void CreateSampler(vxResourceBatch* batch, const vSampler::Desc& desc, handletd<vSampler>* out);
VRENDER_API void DeleteSampler(vxResourceBatch* batch, handletd<vSampler> sampler);

// Layouts and meshes

VRENDER_API void CreateLayout(vxResourceBatch* batch, const vLayout::Desc& desc, handletd<vLayout>* out);
VRENDER_API void DeleteLayout(vxResourceBatch* batch, handletd<vLayout> layout);
/// A mesh without a layout has no attributes. It does not need its layout to live on.
VRENDER_API void CreateMesh(vxResourceBatch* batch, const vRstMesh::Desc& desc, handletd<vRstMesh>* out);
VRENDER_API void DeleteMesh(vxResourceBatch* batch, handletd<vRstMesh> mesh);

// Fixed-function states

VRENDER_API void CreateBlendState(vxResourceBatch* batch, const vBlendState::Desc& desc, handletd<vBlendState>* out);
VRENDER_API void DeleteBlendState(vxResourceBatch* batch, handletd<vBlendState> state);
VRENDER_API void CreateDepthStencilState(vxResourceBatch* batch, const vDepthStencilState::Desc& desc,
                                         handletd<vDepthStencilState>* out);
VRENDER_API void DeleteDepthStencilState(vxResourceBatch* batch, handletd<vDepthStencilState> state);
VRENDER_API void CreateRasterizerState(vxResourceBatch* batch, const vRasterizerState::Desc& desc,
                                       handletd<vRasterizerState>* out);
VRENDER_API void DeleteRasterizerState(vxResourceBatch* batch, handletd<vRasterizerState> state);
VRENDER_API void CreateStatesOverride(vxResourceBatch* batch, const vStatesOverride::Desc& desc,
                                      handletd<vStatesOverride>* out);
VRENDER_API void DeleteStatesOverride(vxResourceBatch* batch, handletd<vStatesOverride> override);

// Frame buffers

/// A frame buffer keeps the memory of its attachments alive.
VRENDER_API void CreateFrameBuffer(vxResourceBatch* batch, const vFrameBuffer::Desc& desc, handletd<vFrameBuffer>* out);
/// For a window's back buffer or an external target, which turns black.
VRENDER_API void ResizeBackBuffer(vxResourceBatch* batch, handletd<vFrameBuffer> frameBuffer, uint32_t width,
                                  uint32_t height);
VRENDER_API void DeleteFrameBuffer(vxResourceBatch* batch, handletd<vFrameBuffer> frameBuffer);

// Render batches and commands

/// The one batch of a device, whatever the API and GPU mask; null for an index of `kMaxDevices` or more.
VRENDER_API vxRenderBatch* GetRenderBatch(EGraphicsAPI api, uint32_t deviceIndex, uint32_t gpuMask = 0);
/// Host memory that is valid until the batch's commands have been committed.
VRENDER_API void* AllocateRenderMemory(vxRenderBatch* batch, size_t size, size_t alignment);

/// Merges state groups, given with the highest priority first; handles of 0 are skipped. The first group that sets a
/// kind of state wins. But a blend, depth-stencil or rasterizer state that protects fields gives only those and the
/// ones it defines, laid over the next state of its kind; one that protects none yields what the next protects. The
/// override goes on top. Without a viewport, commands cover the whole target.
VRENDER_API vxRenderState ResolveRenderState(vxRenderBatch* batch, std::span<const handletd<vRstState>> groups,
                                             handletd<vStatesOverride> override = {});
/// An empty command for the caller to fill, chained after `previous` unless that is null.
VRENDER_API vxBatchRenderCommand* AllocateRenderCommand(vxRenderBatch* batch, vxBatchRenderCommand* previous);
/// A command with resolved states and a copy of the action.
VRENDER_API const vxBatchRenderCommand* CreateRenderCommand(vxRenderBatch* batch, const vRenderCommand::Desc& desc);
/// Queues a chain of commands. Null is legal, and does nothing.
VRENDER_API void PushRenderCommand(vxRenderBatch* batch, const ZUN::vUInt128& key, const vxBatchRenderCommand* command);

/// Names the frame buffer of the grabs recorded next. All other commands take their target from their own state.
VRENDER_API void SetContext(vxRenderBatch* batch, const ZUN::vUInt128& key, handletd<vFrameBuffer> backBuffer);
/// Tells graphics debuggers what the following commands render.
VRENDER_API void BeginRenderMode(vxRenderBatch* batch, const ZUN::vUInt128& key,
                                 ZUN::_vFlags<ERenderMode, uint8_t> modes);

VRENDER_API void Blit(vxRenderBatch* batch, const ZUN::vUInt128& key, const vCommandData_Blit& blit);
VRENDER_API void Resolve(vxRenderBatch* batch, const ZUN::vUInt128& key, const vCommandData_Resolve& resolve);
VRENDER_API void GenerateMips(vxRenderBatch* batch, const ZUN::vUInt128& key, const vCommandData_GenerateMips& mips);
/// The memory barrier. `flags` are of `vMemoryBarrier::Type`.
VRENDER_API void __faststorefence(vxRenderBatch* batch, const ZUN::vUInt128& key, uint32_t flags);

/// A stop belongs to the start recorded last, whatever their keys. The profiler gets the time at a later commit.
VRENDER_API void StartTimer(vxRenderBatch* batch, const ZUN::vUInt128& key, ZUN::Profiler::vName name);
VRENDER_API void StopTimer(vxRenderBatch* batch, const ZUN::vUInt128& key);
VRENDER_API void PushMarker(vxRenderBatch* batch, const ZUN::vUInt128& key, const vCommandData_PushDebugMarker& marker);
VRENDER_API void PopMarker(vxRenderBatch* batch, const ZUN::vUInt128& key);

/// Shows a window's back buffer as it is once every batch has run. Other frame buffers have nothing to show.
VRENDER_API void Present(vxRenderBatch* batch, const ZUN::vUInt128& key, const vCommandData_Present& present);
VRENDER_API void GrabBuffer(vxRenderBatch* batch, const ZUN::vUInt128& key, const vCaptureDescription& capture);
VRENDER_API void SyncedGrabBuffer(vxRenderBatch* batch, const ZUN::vUInt128& key,
                                  const vSyncedCaptureDescription& capture);

/// The read-backs advance `counter` and take it as their key.
VRENDER_API void ReadBack(vxRenderBatch* batch, ZUN::vUInt128& counter,
                          const Experimental::vReadBack::BufferDesc& source,
                          const Experimental::vReadBack::CallbackDesc& completion);
VRENDER_API void ReadBack(vxRenderBatch* batch, ZUN::vUInt128& counter,
                          const Experimental::vReadBack::TextureDesc& source,
                          const Experimental::vReadBack::CallbackDesc& completion);
/// Reads the buffer of each of two GPUs. A single GPU fills both destinations.
VRENDER_API void ReadBackSLI(vxRenderBatch* batch, ZUN::vUInt128& counter,
                             const Experimental::vReadBack::BufferDesc& source,
                             const Experimental::vReadBack::CallbackDesc& first,
                             const Experimental::vReadBack::CallbackDesc& second);

// Submission

/// Hands everything recorded to the device, and completes the read-backs that have arrived. With `wait`, it returns
/// once the device is idle and all of them are complete.
VRENDER_API void Commit(uint32_t frameId, bool wait);
/// The number of commits so far.
VRENDER_API uint64_t GetCommitCount();
/// Waits until the device has finished the last commit. Any thread.
VRENDER_API void EnsureCommitEnd();
/// Waits for the device and gives back the memory of deleted objects that no recorded command can name. Any thread.
VRENDER_API void FlushAndRefreshMemory();

}  // namespace vGraphicsCore
