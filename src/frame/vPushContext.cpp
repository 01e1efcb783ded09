// The life of a push context and the stages that the render manager runs on it.

#include "frame/vPushContext.h"

#include <algorithm>
#include <utility>

#include "frame/vDisplayList.h"
#include "frame/vExecuteContext.h"
#include "frame/vExecuteContextRing.h"
#include "frame/vRequestOptions.h"
#include "kernel/vLog.h"
#include "kernel/vProfiler.h"
#include "scene/vMaterialTable.h"

namespace {

/// Gives the context a resource batch for one stage, and leaves nothing current when the stage ends.
class StageScope {
 public:
  // Each stage gets a batch of its own, released on every way out of the stage, early returns
  // included.
  explicit StageScope(vPushContext& context) : m_context(context) {
    context.resourceBatch = vGraphicsCore::AcquireResourceBatch();
  }

  ~StageScope() {
    vGraphicsCore::ReleaseResourceBatch(std::exchange(m_context.resourceBatch, nullptr));
    m_context.pass = nullptr;
    m_context.cullingPass = nullptr;
    m_context.lightCullingPass = nullptr;
    m_context.renderBatch = nullptr;
    m_context.layerIndex = vPushContext::kNoIndex;
  }

  // The destructor of a copy would end the stage while it still runs.
  StageScope(const StageScope&) = delete;
  StageScope& operator=(const StageScope&) = delete;

 private:
  vPushContext& m_context;
};

// Brings back what PrepareView recorded, so that a pass executes with the same layer, culling
// passes and batch it was prepared with. The layer index is read through the execute context,
// which the ring must not have emptied yet.
void MakeCurrent(vPushContext& context, const vPushContext::ExecuteEntry& entry) {
  context.layerIndex = entry.executeContext->layerIndex;
  context.pass = entry.pass;
  context.cullingPass = entry.cullingPass;
  context.lightCullingPass = entry.lightCullingPass;
  context.renderBatch = entry.renderBatch;
}

// Null both for a pass without ray tracing and for a resource that has no table this frame;
// PrepareView passes the null on to the display list.
vShaderBindingTable* FindBindingTable(const vPushContext& context, const vRenderPassDesc& desc) {
  if (!(desc.flags & vRenderPassDesc::kRayTracing)) return nullptr;
  const auto found = context.frameMap1.find(desc.resource);
  return found == context.frameMap1.end() ? nullptr : found->second;
}

/// False when the preparation of the layer cannot go on.
bool PrepareView(vPushContext& context, uint32_t slot, vCullingPass* cullingPass) {
  const ZUN::vRefPtr<vPassBase>& pass = context.layers[slot];
  vRenderPassDesc& desc = context.passDescs[slot];
  // The entry below keeps this address until ExecutePasses, which works because the ring neither
  // moves nor empties the context in the meantime.
  vExecuteContext& executeContext = vExecuteContextRing::Take();
  executeContext.pushContext = &context;
  executeContext.layerIndex = slot;
  executeContext.passDesc = &desc;

  vxRenderBatch* batch =
      vGraphicsCore::GetRenderBatch(pass->GetSupportedAPI(), context.deviceIndex, pass->GetGPUMask());
  // The entry comes first, since MakeCurrent reads it and the pass expects its layer to be current
  // during Prepare. If the table or the list is missing further down, the entry stays and the pass
  // is still executed.
  if (!context.executeEntries.Append(
          {pass, cullingPass, context.GetLightCullingPass(cullingPass), &executeContext, batch}))
    return false;
  MakeCurrent(context, context.executeEntries.Last());
  pass->Prepare(executeContext);

  vMaterialTable* table = context.passSystemRuntime->GetMaterialTableCache().GetTable(context.deviceIndex, desc);
  vDisplayList* list = table ? vGraphicsCore::GetDisplayListCache(context.deviceIndex, desc, *table) : nullptr;
  if (!list) return false;
  list->SetRenderBatch(batch);
  list->NameDraws(slot);
  list->SetSBT(FindBindingTable(context, desc));
  table->SetSBT(list->GetSBT());
  // With several culling passes the slot ends up with the list of the last one, while each culling
  // pass keeps its own.
  context.displayLists[slot] = list;
  if (cullingPass) cullingPass->displayList = list;
  // Counted after Prepare, because the ring hands out the context with an empty table.
  context.statistics.passMaterials += executeContext.passTable.Count();
  return true;
}

// An empty layer returns false and so ends the preparation of all layers after it. A skipped pass
// returns true: it gets no entry, and the next layer goes on.
bool PrepareSlot(vPushContext& context, uint32_t slot) {
  const vPassBase* pass = context.layers[slot].Get();
  if (!pass) return false;
  if (context.options && pass->IsSkipped(context.options->skipMask)) return true;

  const auto& views = context.cullingPassLists[slot];
  // A pass that pushed no culling pass is still prepared once, with a null one.
  if (views.IsEmpty()) return PrepareView(context, slot, nullptr);
  return std::ranges::all_of(views, [&](const auto& view) { return PrepareView(context, slot, view.Get()); });
}

void Upload(vPassSystemRuntime& runtime, vPushContext::DataUpdate& update) {
  constexpr const char* kFunction = "vPushContext::UpdateData";
  const char* name = update.resourceName.c_str();
  const vPassRuntimeResource* resource = runtime.GetPassRuntimeResource(ZUN::HashName(update.resourceName));
  if (!resource) {
    ZUN::LogDefault(ZUN::kLogWarning, "Cannot find the resource %s to update in %s", name, kFunction);
    return;
  }
  // On this and the other early returns the bytes stay with the update, which frees them when
  // UpdateData clears the list.
  if (!resource->GetBuffer()) return;

  // The back-end takes 32-bit values; without this check an offset of 2^32 would be cut to 0 and
  // overwrite the start of the buffer.
  if (update.offset > UINT32_MAX || update.size > UINT32_MAX) {
    ZUN::LogDefault(ZUN::kLogWarning, "%s : The update does not fit the resource %s", kFunction, name);
    return;
  }
  // The back-end frees the bytes, also when it refuses a range past the buffer's end.
  vGraphicsCore::UpdateBuffer(nullptr, resource->GetBuffer(), update.data.release(),
                              static_cast<uint32_t>(update.offset), static_cast<uint32_t>(update.size),
                              EMemoryType::Disposable);
}

}  // namespace

// The bytes given to an update must therefore come from the default allocator.
void vPushContext::DataUpdate::Free::operator()(void* bytes) const { ZUN::DefaultAllocator()->Free(bytes); }

vPushContext::vPushContext() = default;

vPushContext::~vPushContext() { Clear(*this); }

// Drops what belongs to one frame. The layers, the scene and the device index are not touched
// here.
void vPushContext::Clear(vPushContext& context) {
  context.renderBatch = nullptr;
  context.layerIndex = kNoIndex;
  context.cullingPass = nullptr;
  context.lightCullingPass = nullptr;
  context.camera = context.leftEyeCamera = context.rightEyeCamera = nullptr;
  context.runtimeMaterial = nullptr;
  context.constantsBlockSet = {};
  context.occlusionContext = nullptr;
  context.passThroughContext.reset();
  context.stereo = false;
  context.aborted = false;

  context.cameras.Clear();
  context.displayLists.Clear();
  context.passDescs.Clear();
  context.lightCullingPasses.Clear();
  context.cullingKeys.clear();
  context.cullingCameras.Clear();
  context.cullingAux.Clear();
  context.frameMap0.clear();
  context.frameMap1.clear();
  context.hostTable0.Clear();
  context.hostTable1.Clear();
  context.scratchCount = 0;
  context.scratch = {};

  // Last the frame's memory, which the host's objects may still look at as they go.
  context.ownedObjects.clear();
  // Frees the bytes of updates that never got to UpdateData.
  context.dataUpdates.clear();
  context.frameAllocator.Reset();
}

void vPushContext::PushCullingPasses(vPushContext& context) {
  VRENDER_PROFILE_SCOPE("PUSH PASSES");
  for (uint32_t slot = 0; slot < context.layers.Count(); ++slot) {
    // Set before the call, so that a pass can tell which slot it is pushing for; no layer is
    // current once the loop ends.
    context.layerIndex = slot;
    if (context.layers[slot]) context.layers[slot]->PushCullingPasses(context);
  }
  context.layerIndex = kNoIndex;
}

vRecyclePoolRef<vPushContext> vPushContext::PreCullScene(vRecyclePoolRef<vPushContext> context) {
  VRENDER_PROFILE_SCOPE("PRE CULL SCENE");
  // Read before the context is moved into the call, which takes over the reference held here.
  vScene* scene = context->scene;
  return scene->PreCull(std::move(context));
}

void vPushContext::CullScene(vPushContext& context) {
  VRENDER_PROFILE_SCOPE("CULL SCENE");
  context.scene->Cull(context);
}

void vPushContext::PreparePasses(vPushContext& context) {
  VRENDER_PROFILE_SCOPE("Prepare VP");
  const StageScope stage(context);
  // Comes before the device check, so that a request failing it leaves ExecutePasses nothing to
  // run.
  context.executeEntries.Clear();
  if (context.deviceIndex >= kMaxDevices) {
    ZUN::LogDefault(ZUN::kLogWarning, "%s : The request names no valid device", "vPushContext::PreparePasses");
    return;
  }

  // A new material may lie at a dead one's address, and must not find that one's records.
  vDisplayList::ApplyRecycleBin();
  context.passSystemRuntime->GetMaterialTableCache().DeleteUnused(context.frameNumber, context.deviceIndex);

  for (uint32_t slot = 0; slot < context.layers.Count(); ++slot)
    if (!PrepareSlot(context, slot)) break;
}

void vPushContext::UpdateData(vPushContext& context) {
  for (DataUpdate& update : context.dataUpdates) Upload(*context.passSystemRuntime, update);
  // Upload has released the data of the updates it sent, so none of them may be sent a second
  // time.
  context.dataUpdates.clear();
}

void vPushContext::ExecutePasses(vPushContext& context) {
  VRENDER_PROFILE_SCOPE("Execute VP");
  const StageScope stage(context);
  for (const ExecuteEntry& entry : context.executeEntries) {
    VRENDER_PROFILE_SCOPE("Rendering pass");
    MakeCurrent(context, entry);
    // Follows MakeCurrent, which sets the layer index used here. Each entry thus numbers its
    // commands under its own layer.
    context.commandCounter.high = vSortKey::StageBits(context.layerIndex, vSortKey::Stage::Execute);
    entry.pass->ExecutePass(*entry.executeContext);
  }
  // Lets go of the passes, and makes a second call without a new PreparePasses do nothing.
  context.executeEntries.Clear();
}
