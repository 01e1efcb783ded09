// vPassResourceManager's operations on render buffers.

#include "kernel/vLog.h"
#include "passes/resources/PassResourceTables.h"
#include "passes/vPassSystemRuntime.h"

namespace {

using Handle = handletd<vRenderBuffer>;

// Null for a handle whose record has been removed, since the pool compares the generation too. A
// record that only awaits deletion is still found.
vRenderBufferRecord* Find(Handle handle) { return PassResourceTables::Get().renderBuffers.Find(handle); }

/// `attempt` completes "Trying to ... an invalid render buffer".
vRenderBufferRecord* FindToRead(Handle handle, const char* attempt) {
  vRenderBufferRecord* record = Find(handle);
  if (!record) ZUN::LogDefault(ZUN::kLogWarning, "Trying to %s an invalid render buffer.", attempt);
  return record;
}

vRenderBufferRecord* FindToChange(Handle handle, const char* attempt) {
  vRenderBufferRecord* record = Find(handle);
  if (!record) {
    ZUN::LogDefault(ZUN::kLogWarning, "Trying to %s an invalid render buffer. Handle %d.", attempt,
                    static_cast<int>(handle.value));
  }
  return record;
}

void RemoveIfUnwanted(Handle handle, const vRenderBufferRecord& record) {
  // Deletion waits for the last runtime: DeleteRenderBuffer and RemoveUsingPassSystemRuntime both
  // end here, and whichever comes later removes the record. That destroys `record`, so callers
  // must not touch it afterwards.
  if (record.isDeletionPending && record.users.IsEmpty()) PassResourceTables::Get().renderBuffers.Remove(handle);
}

/// Shared temporaries are found by size, so the new size simply gets others.
void ResizeResources(Handle handle, const vRenderBufferRecord& record) {
  // These must already be the new sizes, so ResizeRenderBuffer calls Resize on the record first.
  const vPassRuntimeResource::BaseSizes sizes = record.GetSizes();
  for (const auto& local : record.localResources) {
    if (local.value) local.value->ComputeSize(sizes);
  }
  for (const auto& ofName : PassResourceTables::Get().renderBufferTemporaries) {
    for (const auto& temporary : ofName.value) {
      // The key is the handle, so temporaries of other render buffers are passed over. The
      // resource is null where its creation failed.
      if (temporary.key == handle && temporary.resource) temporary.resource->ComputeSize(sizes);
    }
  }
  // Comes last, so that the resources have their new sizes by the time the runtimes are told.
  for (vPassSystemRuntime* runtime : record.users) runtime->Resize();
}

}  // namespace

void vPassResourceManager::CreateRenderBuffer(const vRenderBuffer::Desc& desc, Handle* renderBuffer) {
  CreateRenderBuffer(desc, {}, 0, {}, 0, renderBuffer);
}

void vPassResourceManager::CreateRenderBuffer(const vRenderBuffer::Desc& desc, handletd<vTexture> color,
                                              uint32_t colorSlice, handletd<vTexture> depth, uint32_t depthSlice,
                                              Handle* renderBuffer) {
  using HostTarget = vRenderBufferRecord::HostTarget;
  const ScopedLock lock;
  *renderBuffer = PassResourceTables::Get().renderBuffers.Add(
      std::make_unique<vRenderBufferRecord>(desc, HostTarget{color, colorSlice}, HostTarget{depth, depthSlice}));
}

void vPassResourceManager::DeleteRenderBuffer(Handle renderBuffer) {
  const ScopedLock lock;
  vRenderBufferRecord* record = FindToChange(renderBuffer, "delete");
  if (!record) return;
  // Set even while runtimes use the record; until the last of them leaves, the handle goes on
  // working.
  record->isDeletionPending = true;
  RemoveIfUnwanted(renderBuffer, *record);
}

void vPassResourceManager::ResizeRenderBuffer(Handle renderBuffer, uint32_t width, uint32_t height) {
  const ScopedLock lock;
  vRenderBufferRecord* record = FindToChange(renderBuffer, "resize");
  // An unchanged size ends here, which spares the resources and runtimes a needless resize.
  if (!record || (record->GetDesc().width == width && record->GetDesc().height == height)) return;
  record->Resize(width, height);
  ResizeResources(renderBuffer, *record);
}

void vPassResourceManager::ChangeRenderBufferTargets(Handle renderBuffer, handletd<vTexture> color, uint32_t colorSlice,
                                                     handletd<vTexture> depth, uint32_t depthSlice) {
  const ScopedLock lock;
  vRenderBufferRecord* record = FindToChange(renderBuffer, "change targets on");
  if (!record) return;
  // A render buffer with a window is turned away and keeps the targets it has.
  if (record->GetDesc().window) {
    ZUN::LogDefault(ZUN::kLogWarning, "Trying to change targets on a back buffer. Handle %d.",
                    static_cast<int>(renderBuffer.value));
    return;
  }
  record->ChangeTargets({color, colorSlice}, {depth, depthSlice});
}

bool vPassResourceManager::CheckCompatibility(Handle renderBuffer, const vRenderBuffer::Desc& desc) {
  const ScopedLock lock;
  const vRenderBufferRecord* record = Find(renderBuffer);
  // Quiet, unlike the other lookups here: an invalid handle is simply compatible with nothing.
  if (!record) return false;
  const vRenderBuffer::Desc& own = record->GetDesc();
  // Sizes play no part: 1280 by 720 and 1920 by 1080 match when the sample count and both formats
  // agree.
  return own.sampleCount == desc.sampleCount && own.colorFormat == desc.colorFormat &&
         own.depthFormat == desc.depthFormat;
}

handletd<vFrameBuffer> vPassResourceManager::GetFramebuffer(Handle renderBuffer) {
  const vRenderBufferRecord* record = FindToRead(renderBuffer, "get FB from");
  return record ? record->GetFramebuffer() : handletd<vFrameBuffer>();
}

void vPassResourceManager::GetSize(Handle renderBuffer, ZUN::vTVec2<int>& size, uint8_t index) {
  const vRenderBufferRecord* record = FindToRead(renderBuffer, "get size of");
  // An index other than 0 picks the second size. An invalid handle still writes `size`, so the
  // caller is not left with a stale value.
  size = record ? record->GetSizes()[index == 0 ? 0 : 1] : ZUN::vTVec2<int>();
}

void vPassResourceManager::AddUsingPassSystemRuntime(Handle renderBuffer, vPassSystemRuntime* runtime) {
  vRenderBufferRecord* record = FindToRead(renderBuffer, "access");
  // A runtime is listed once however often it is added, so a single removal is enough and
  // ResizeResources resizes it once.
  if (record && !record->users.Contains(runtime)) record->users.Append(runtime);
}

void vPassResourceManager::RemoveUsingPassSystemRuntime(Handle renderBuffer, vPassSystemRuntime* runtime) {
  vRenderBufferRecord* record = FindToRead(renderBuffer, "access");
  if (!record) return;
  if (vPassSystemRuntime** user = record->users.Find(runtime)) record->users.Remove(user);
  // Where a deletion is pending and this was the last user, the record goes here and not in
  // DeleteRenderBuffer.
  RemoveIfUnwanted(renderBuffer, *record);
}

vPassRuntimeResource* vPassResourceManager::GetPassResourceLocal(uint32_t id, Handle renderBuffer) {
  vRenderBufferRecord* record = FindToRead(renderBuffer, "get resource from");
  // The resource is kept in the record's own table, where ResizeResources reaches it without
  // comparing handles.
  return record ? vPassRuntimeResource::FindOrCreate(record->localResources, id, record->GetSizes()) : nullptr;
}
