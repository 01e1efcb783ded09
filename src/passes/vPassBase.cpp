/*
 * Runs what passes have in common around the underscored step of each stage, and offers helpers to
 * find cameras, resources and textures and to add views and draws. Create stores the place that
 * Prepare and ExecutePass later announce as the origin of their graphics work. Prepare fills the
 * context with resolved resources, which the lookup helpers then search by id. A helper that finds
 * nothing returns null or an empty handle, so callers must test the result.
 */
#include "passes/vPassBase.h"

#include "core/vTextureResource.h"
#include "frame/vExecuteContext.h"
#include "frame/vPushContext.h"
#include "frame/vRenderManager.h"
#include "frame/vRequestOptions.h"
#include "frame/vSortKey.h"
#include "frame/vStateContext.h"
#include "graphics/vGraphicsCore.h"
#include "graphics/vRasterizerManager.h"
#include "kernel/vLog.h"
#include "passes/vPassCreationContext.h"
#include "passes/description/Reports.h"
#include "scene/vCamera.h"
#include "scene/vPrimitive.h"

vPassBase::vPassBase() : vPassBase(vGraphicsCore::GetRenderingAPI()) {}

vPassBase::vPassBase(EGraphicsAPI api) : m_supportedAPI(api), m_gpuMask(vRasterizerManager::s_SLIVR) {}

// m_skipFlag counts from 1, and 0 means that no bit can skip the pass. Flag 3 tests bit 2 and flag
// 64 tests bit 63; 65 fails the range check before the mask is indexed.
bool vPassBase::IsSkipped(const std::bitset<64>& skipMask) const {
  return m_skipFlag != 0 && m_skipFlag <= skipMask.size() && skipMask[m_skipFlag - 1];
}

void vPassBase::PushCullingPasses(vPushContext& context) const {
  // Cleared ahead of the skip test, so that a skipped pass leaves an empty list and not the views
  // pushed earlier for this layer.
  context.cullingPassLists[context.layerIndex].Clear();
  if (context.options && IsSkipped(context.options->skipMask)) return;
  _PushCullingPasses(context);
}

void vPassBase::Create(const vPassCreationContext& context) {
  m_origin = context.where;
  _Create(context);
}

void vPassBase::Prepare(vExecuteContext& context) {
  if (!context.pushContext) return;
  const vGraphicsCore::vOriginScope origin(m_origin.c_str());
  _NameCommandOrigin(*context.pushContext);
  // Must come before _Prepare, which may look up resources in the context that this call fills.
  m_resources.Prepare(context, m_name.GetString());
  _Prepare(context);
}

void vPassBase::ExecutePass(const vExecuteContext& context) const {
  if (!context.pushContext) return;
  const vGraphicsCore::vOriginScope origin(m_origin.c_str());
  _ExecutePass(context);
  // Keeps a camera set by this pass from carrying over to the next user of the push context.
  context.pushContext->camera = nullptr;
}

void vPassBase::_NameCommandOrigin(const vPushContext& context) const {
  if (m_origin.empty()) return;
  // The stage bits sit in the high word, hence the 64 added to the shift. Joined to the After
  // stage, the mask gives the last key of that stage, so the named range runs from the start of
  // Execute to the end of After.
  constexpr ZUN::vUInt128 kBelowStage = ZUN::vUInt128::Mask(64 + vSortKey::kStageShift);
  const ZUN::vUInt128 first{.high = vSortKey::StageBits(context.layerIndex, vSortKey::Stage::Execute)};
  const ZUN::vUInt128 last =
      ZUN::vUInt128{.high = vSortKey::StageBits(context.layerIndex, vSortKey::Stage::After)} | kBelowStage;
  vGraphicsCore::NameOrigin(context.renderBatch, first, last, m_origin.c_str());
}

vCamera* vPassBase::_GetCamera(const vPushContext& context, uint32_t index) {
  return index < context.cameras.Count() ? context.cameras[index] : nullptr;
}

vCullingPass* vPassBase::_AddCullingPass(vPushContext& context, vCamera& camera) {
  const vRecyclePoolRef<vCullingPass> view = vRenderManager::GetCullingPass();
  // If the layer's list refuses the view, the camera is not registered with the context either.
  if (!view || !context.cullingPassLists[context.layerIndex].Append(view)) return nullptr;
  view->camera = &camera;
  context.AddCullingCamera(view.Get());
  return view.Get();
}

vCullingPass* vPassBase::_AddCullingPass(vPushContext& context, uint32_t cameraIndex) const {
  if (vCamera* camera = _GetCamera(context, cameraIndex)) return _AddCullingPass(context, *camera);
  TellOnce("%s : the request has no camera %u for pass %s", "vPassBase::PushCullingPasses", cameraIndex,
           m_name.GetString());
  return nullptr;
}

vLightCullingPass* vPassBase::_AddLightCullingPass(vPushContext& context, vCullingPass& view) {
  const vRecyclePoolRef<vLightCullingPass> lights = vRenderManager::GetLightCullingPass();
  if (!lights || !context.lightCullingPasses.Append(lights)) return nullptr;
  // The view refers to its lights by their place in the list: if two entries were there before,
  // the new one is the third and the index is 2.
  view.lightCullingIndex = context.lightCullingPasses.Count() - 1;
  return lights.Get();
}

vPassRuntimeResource* vPassBase::_FindResource(const vExecuteContext& context, uint32_t id) {
  const ZUN::vRefPtr<vPassRuntimeResource>* resource = context.resources.Find(id);
  return resource ? resource->Get() : nullptr;
}

vTextureResource* vPassBase::_FindTexture(const vExecuteContext& context, uint32_t id) {
  const vPassRuntimeResource* resource = _FindResource(context, id);
  return resource ? resource->GetTexture() : nullptr;
}

handletd<vTexture> vPassBase::_FindTextureHandle(const vExecuteContext& context, uint32_t id) {
  const vTextureResource* texture = _FindTexture(context, id);
  return texture ? texture->GetTexHandle() : handletd<vTexture>();
}

vRuntimeMaterial* vPassBase::_AppendRuntimeMaterial(vExecuteContext& context) {
  return context.runtimeMaterials.Emplace();
}

void vPassBase::_DrawPrimitive(vPushContext& context, const vPrimitive& primitive) {
  const auto setInputAssembly = [&context](handletd<vRstMesh> mesh) {
    context.inputAssembly = mesh;
    context.stateContext->SetInputAssembly(mesh);
  };
  setInputAssembly(primitive.GetInputAssembly());
  context.stateContext->ExecuteDraw(context, primitive.GetDrawCommand());
  // Resets the mesh in both the push context and its state context, so that a later draw does not
  // inherit this one.
  setInputAssembly({});
}
