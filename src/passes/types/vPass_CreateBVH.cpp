/*
 * Prepares and executes a ray tracing acceleration structure, named by the "AS" key, from the
 * nodes its view lets through. _Create stores whether rays can be traced, and the three per-frame
 * methods test that flag first, so an unsupported device gets no view, no description and no
 * build. _PushCullingPasses asks for the view, _Prepare publishes the structure and describes the
 * pass, and _ExecutePass runs the structure. Camera 0 is used throughout.
 */
#include "passes/types/vPass_CreateBVH.h"

#include "passes/types/RayTracingPass.h"
#include "passes/vPassAuthoring.h"

namespace {

struct CreateBVHHeader : vPassHeader {
  vPassView::Header view;
  uint32_t structure = 0;
  bool requireRTMaterial = false;
};

}  // namespace

void vPass_CreateBVH::Register() { vPassFactory::Register<vPass_CreateBVH>("CreateBVH"); }

void vPass_CreateBVH::Read(const vPassReadContext& context) {
  auto* header = context.AppendPass<CreateBVHHeader>();
  if (!header) return;
  _ReadCommon(context, *header);
  _ReadColorMode(context, *header);
  vPassView::Read(context, header->view);
  context.ReadNameId("AS", header->structure);
  context.Read("RequireRTMaterial", header->requireRTMaterial);
}

void vPass_CreateBVH::_Create(const vPassCreationContext& context) {
  const auto* header = context.GetHeader<CreateBVHHeader>();
  if (!header) return;
  _CreateCommon(context, *header);
  _CreateColorMode(*header);
  m_isSupported = CanTraceRays(*this, "vPass_CreateBVH::_Create");
  m_structure = header->structure;
  // An id of 0 means that no structure was named, so there is nothing to list among the resources.
  if (m_structure != 0) m_resources.AddResource(m_structure);
  m_view.Create(context, header->view);
  m_requireRTMaterial = header->requireRTMaterial;
}

void vPass_CreateBVH::_PushCullingPasses(vPushContext& context) const {
  vCullingPass* view = m_isSupported ? _AddCullingPass(context, 0) : nullptr;
  if (!view) return;
  m_view.FillCullingPass(*view);
  view->sortOrder = vSortOrder::StateSort;
  _AddLightCullingPass(context, *view);
}

void vPass_CreateBVH::_Prepare(vExecuteContext& context) const {
  vAccelerationStructure* structure = m_isSupported ? StructureOf(_FindResource(context, m_structure)) : nullptr;
  if (!structure) return;
  // The structure and its SBT are published under the same id, in two maps of the frame, so that a
  // lookup by m_structure finds both.
  context.pushContext->frameMap0.emplace(m_structure, structure);
  context.pushContext->frameMap1.emplace(m_structure, structure->GetSBT());

  m_view.FillPassDesc(context);
  vRenderPassDesc& desc = *context.passDesc;
  desc.sortOrder = vSortOrder::None;
  desc.colorMode = GetColorMode();
  desc.cullingCamera = 0;
  // The ray tracing flag is set in either case; the material requirement is added to it just when
  // the pass asks for it.
  desc.flags = vRenderPassDesc::kRayTracing | (m_requireRTMaterial ? vRenderPassDesc::kRequireRTMaterial : 0);
  desc.resource = m_structure;
}

void vPass_CreateBVH::_ExecutePass(const vExecuteContext& context) const {
  if (!m_isSupported) return;
  vPushContext& frame = *context.pushContext;
  const vPassExecutionScope scope(*this, frame);
  frame.camera = _GetCamera(frame, 0);
  if (vAccelerationStructure* structure = StructureOf(_FindResource(context, m_structure))) structure->Execute(context);
}
