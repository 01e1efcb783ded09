/*
 * Renders a shadow map, or one cascade of it, through the camera at a given index. Read checks the
 * indices and the culling name, and _Create builds the rasterizer state for the casters. In a
 * frame, _PushCullingPasses publishes the camera's matrices into the rendering options and then
 * requests culling with a copy of that camera; _ExecutePass takes the camera back from the culling
 * pass and binds the target. FindProjectionSlot serves both the check in Read and the publishing,
 * so the message and the behaviour follow the same rule.
 */
#include "passes/types/vPass_RenderShadowMap.h"

#include <array>

#include "frame/vRequestOptions.h"
#include "frame/vStateContext.h"
#include "kernel/vFormat.h"
#include "passes/vPassAuthoring.h"

namespace {

struct ShadowMapHeader : vMaterialAndStatesOverrideBehaviour::Header {
  vPassView::Header view;
  vPoolString backFaceCulling;
  uint32_t resolution = 0;
  uint32_t cascadeCount = 0;
  uint32_t cascadeIndex = 0;
  uint32_t shadowIndex = 0;
  uint32_t cameraIndex = 0;
  float depthBias = 0;
  float depthSlopeFactor = 0;
  // These describe the map to the host; the pass has no use for them.
  uint32_t layerCount = 0;
  uint32_t type = 0;
  uint32_t filterMode = 0;
  vPoolString shadowMatrices;
};

// With shadow index 2, four cascades and cascade index 1 the name is "Shadow Map - 2 - Cascade 1".
// With no cascades or a single one it stops at "Shadow Map - 2".
std::string MakeProfilerName(const ShadowMapHeader& header) {
  std::string name = ZUN::Format("Shadow Map - %u", header.shadowIndex);
  if (header.cascadeCount > 1) name += ZUN::Format(" - Cascade %u", header.cascadeIndex);
  return name;
}

vRasterizerState::Desc MakeCasterState(const vPassCreationContext& context, const ShadowMapHeader& header) {
  using CullMode = vRasterizerState::CullMode;
  using Desc = vRasterizerState::Desc;
  // A description without "BackFaceCulling" culls front faces.
  const char* culled = context.GetString(header.backFaceCulling, "front");
  Desc state = Desc::Default();
  // Case does not matter, and any other word, "none" included, ends at None. That is what
  // TellUnknownCulling promises in its message.
  state.cullMode = ZUN::EqualsIgnoringCase(culled, "front")  ? CullMode::Front
                   : ZUN::EqualsIgnoringCase(culled, "back") ? CullMode::Back
                                                             : CullMode::None;
  state.depthBias = header.depthBias;
  state.depthSlopeFactor = header.depthSlopeFactor;
  // Winding is protected as well, although it is not set here: it stays at the value that Default
  // gives it.
  state.protectedMask = Desc::kCullMode | Desc::kFrontCCW | Desc::kDepthBias | Desc::kDepthSlopeFactor;
  return state;
}

/// The slot of the request's projections that the pass publishes into, and the key that chooses it.
struct ProjectionSlot {
  // The description key that index came from, needed for the message alone.
  const char* key;
  uint32_t index;
  // Length of the array that index goes into. FindProjectionSlot does not compare the two; each
  // caller has to do so before it uses index.
  size_t count;
};

// Four cascades and cascade index 2 give entry 2 of cascadeProjMatrices. One cascade uses the
// cascade index too, but in shadowProjMatrices. With none, the shadow index chooses the entry of
// shadowProjMatrices.
ProjectionSlot FindProjectionSlot(uint32_t cascadeCount, uint32_t cascadeIndex, uint32_t shadowIndex) {
  // Both lengths are taken from the array types at compile time, so they follow a change to
  // vRenderingOptions by themselves.
  constexpr size_t kCascades = std::tuple_size_v<decltype(vRenderingOptions::cascadeProjMatrices)>;
  constexpr size_t kProjections = std::tuple_size_v<decltype(vRenderingOptions::shadowProjMatrices)>;
  if (cascadeCount > 1) return {"CascadeSplitIndex", cascadeIndex, kCascades};
  if (cascadeCount == 1) return {"CascadeSplitIndex", cascadeIndex, kProjections};
  return {"ShadowIndex", shadowIndex, kProjections};
}

/// An index past the request's slots leaves the pass drawing nothing, every frame.
void TellIndicesPastTheSlots(const vPassReadContext& context, const ShadowMapHeader& header) {
  constexpr char kRead[] = "vPassSystem::Read";
  const ProjectionSlot slot = FindProjectionSlot(header.cascadeCount, header.cascadeIndex, header.shadowIndex);
  constexpr size_t viewCount = std::tuple_size_v<decltype(vRenderingOptions::shadowViewMatrices)>;
  // The shadow index is tested first because it picks the view matrix whatever the cascade count
  // is. The else keeps it to one message when both indices are too large.
  if (header.shadowIndex >= viewCount) {
    context.Tell("%s : \"ShadowIndex\" %u is past the %zu shadow maps of a request (0 to %zu); the pass draws nothing",
                 kRead, header.shadowIndex, viewCount, viewCount - 1);
  } else if (slot.index >= slot.count) {
    context.Tell("%s : \"%s\" %u is past the %zu projections of a request that \"NbCascades\" %u chooses (0 to %zu); "
                 "the pass draws nothing",
                 kRead, slot.key, slot.index, slot.count, header.cascadeCount, slot.count - 1);
  }
}

void TellUnknownCulling(const vPassReadContext& context, const ZUN::vString& culled) {
  // Keep this list in step with MakeCasterState, which compares with front and back and treats
  // everything else as none.
  for (const char* known : {"front", "back", "none"}) {
    if (ZUN::EqualsIgnoringCase(culled.GetString(), known)) return;
  }
  context.Tell("%s : \"BackFaceCulling\" \"%s\" is none of front, back or none; the pass culls no faces",
               "vPassSystem::Read", culled.GetString());
}

/// Returns whether any light casts shadows.
bool MarkShadowsDrawn(const vRenderingOptions& options) {
  bool hasShadows = false;
  // There is no early return on the first caster: the loop has to reach all three lists, because
  // each casting light is marked as up to date, whichever shadow map the pass draws.
  for (const vRenderingOptions::LightList* lights : {&options.lightList1, &options.lightList2, &options.lightList0}) {
    for (const ZUN::vSmartPtr<vLight>& light : *lights) {
      // A null entry gets type None and is skipped by the next line, so SetUndirty is called on
      // existing lights only.
      const vLight::EShadowType type = light ? light->GetShadowType() : vLight::EShadowType::None;
      if (type != vLight::EShadowType::Map && type != vLight::EShadowType::Cascaded) continue;
      light->SetUndirty();
      hasShadows = true;
    }
  }
  return hasShadows;
}

}  // namespace

void vPass_RenderShadowMap::Register() { vPassFactory::Register<vPass_RenderShadowMap>("RenderShadowMap"); }

void vPass_RenderShadowMap::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<ShadowMapHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  _ReadColorMode(context, *header);
  _ReadFramebuffer(context, *header);
  _ReadStatesOverride(context, *header);
  vPassView::Read(context, header->view);
  // The key is read twice, once as a plain string for the check and once as a pool string for the
  // header to keep. An absent key gives no message, since MakeCasterState has a default for it.
  if (ZUN::vString culled; context.Read("BackFaceCulling", culled)) TellUnknownCulling(context, culled);
  context.Read("BackFaceCulling", header->backFaceCulling);
  context.Read("ShadowMatrices", header->shadowMatrices);
  context.Read("DepthBias", header->depthBias);
  context.Read("DepthSlopeFactor", header->depthSlopeFactor);
  context.Read("Resolution", header->resolution);
  context.Read("NbLayer", header->layerCount);
  context.Read("NbCascades", header->cascadeCount);
  context.Read("CascadeSplitIndex", header->cascadeIndex);
  context.Read("Type", header->type);
  context.Read("FilterMode", header->filterMode);
  context.Read("ShadowIndex", header->shadowIndex);
  context.Read("CameraIndex", header->cameraIndex);
  // Has to follow the reads of the cascade count and both indices. Any earlier, it would judge the
  // zeros of a fresh header and find nothing to tell.
  TellIndicesPastTheSlots(context, *header);
}

void vPass_RenderShadowMap::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<ShadowMapHeader>();
  if (!header) return;
  _CreateCommon(context, *header, MakeProfilerName(*header).c_str());
  _CreateColorMode(*header);
  _CreateFramebuffer(context, *header);
  m_view.Create(context, header->view);
  m_shadowIndex = header->shadowIndex;
  m_cascadeCount = header->cascadeCount;
  m_cascadeIndex = header->cascadeIndex;
  m_resolution = header->resolution;
  m_cameraIndex = header->cameraIndex;
  // The casters' state takes the place of whatever "PassStates" names.
  m_rasterizer = MakeCasterState(context, *header);
  // The group is built from m_rasterizer, so the caster state must be in place by now. Blend and
  // depth-stencil states are not supplied.
  _SetStateGroup(MakeStateGroupDesc(nullptr, &m_rasterizer, nullptr));
}

bool vPass_RenderShadowMap::_PublishMatrices(const vCamera& camera, vRenderingOptions& options) const {
  const ProjectionSlot slot = FindProjectionSlot(m_cascadeCount, m_cascadeIndex, m_shadowIndex);
  // Both indices are checked before the first write, so a false result means that the options were
  // left untouched.
  if (m_shadowIndex >= options.shadowViewMatrices.size() || slot.index >= slot.count) return false;

  options.shadowCascadeCount = m_cascadeCount;
  // The cascades of one shadow map share this entry, each pass writing it again; only the
  // projections have an entry per cascade.
  options.shadowViewMatrices[m_shadowIndex] = camera.GetViewMatrix();
  // Cascade projections are converted to float, while a single projection is stored as the camera
  // returns it.
  if (m_cascadeCount > 1)
    options.cascadeProjMatrices[slot.index] = ZUN::vMatrix44f(camera.GetProjMatrix());
  else
    options.shadowProjMatrices[slot.index] = camera.GetProjMatrix();
  return true;
}

void vPass_RenderShadowMap::_PushCullingPasses(vPushContext& context) const {
  const vCamera* source = _GetCamera(context, m_cameraIndex);
  // The matrices are published as part of this test, before any culling is requested, so they
  // reach the options even when one of the later checks ends the method.
  if (!source || !context.options || !_PublishMatrices(*source, *context.options)) return;
  // A camera whose view matrix is the identity gets no culling pass, and so the map is not drawn
  // in this frame.
  if (source->GetViewMatrix() == ZUN::vMatrix44d::kIdentity) return;

  // Culling gets its own copy of the camera, so a later change to the source camera does not alter
  // what the map is drawn with.
  const ZUN::vRefPtr<vCamera> camera = vCamera::CreateInstance();
  if (!camera) return;
  *camera = *source;
  vCullingPass* view = _AddCullingPass(context, *camera);
  if (!view) return;
  m_view.FillCullingPass(*view);
  view->sortOrder = vSortOrder::StateSort;
  // One resolution serves for both sides, so the view is square.
  view->width = view->height = m_resolution;
  view->rasterizer = m_rasterizer;
  // Light culling is pointed at the same copy, so that it and the view agree on the camera.
  if (vLightCullingPass* lights = _AddLightCullingPass(context, *view)) lights->camera = camera;
}

void vPass_RenderShadowMap::_Prepare(vExecuteContext& context) const {
  m_view.FillPassDesc(context);
  context.passDesc->colorMode = GetColorMode();
  context.passDesc->stateGroup = m_stateGroupId;
}

void vPass_RenderShadowMap::_ExecutePass(const vExecuteContext& context) const {
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame, vPassExecutionScope::Marker::Without);
  // No culling pass was made for the frame, so there is no camera to draw with.
  if (!frame.cullingPass) return;
  // A borrowed pointer: the culling pass owns the camera and must outlive the use of frame.camera.
  frame.camera = frame.cullingPass->camera.Get();
  m_view.TellUnreadOptions(context, GetOrigin());
  // When no light casts shadows the target is not bound, so no clear is recorded and the map keeps
  // what it held. When one does, the lights are already marked before the target is bound.
  if (!MarkShadowsDrawn(*frame.options)) return;
  // Binding records the clear.
  vPushContext::BindAutoFramebuffer(context, 0);
  vPushContext::UnbindAutoFramebuffer(context, 0);
}
