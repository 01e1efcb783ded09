/*
 * Common ground for passes that cull with a camera and filters but need no depth and no face
 * culling. A derived pass calls _ReadView while reading and _CreateView at creation, and
 * _PushCullingPasses then sends the resulting view and fixed states along with the culling
 * request.
 */
#include "passes/vClippingPassBase.h"

#include "passes/vPassAuthoring.h"

void vClippingPassBase::_ReadView(const vPassReadContext& context, Header& header) {
  _ReadCommon(context, header);
  _ReadColorMode(context, header);
  context.ReadStrings("Filters", header.view.filters);
  context.ReadStrings("RequiredFilters", header.view.requiredFilters);
  context.Read("CameraIndex", header.cameraIndex);
}

void vClippingPassBase::_CreateView(const vPassCreationContext& context, const Header& header) {
  _CreateCommon(context, header);
  m_blend.SetDefault();
  m_rasterizer.SetDefault();
  // Triangles are kept whichever way they face.
  m_rasterizer.cullMode = vRasterizerState::CullMode::None;
  m_depthStencil.SetDefault();
  m_depthStencil.depthTest = m_depthStencil.depthWrite = false;
  // The group is built from the three states, so changes to them have to be made above this line.
  _SetStateGroup(MakeStateGroupDesc(&m_blend, &m_rasterizer, &m_depthStencil));
  m_view.Create(context, header.view);
  m_cameraIndex = header.cameraIndex;
}

void vClippingPassBase::_PushCullingPasses(vPushContext& context) const {
  vCullingPass* view = _AddCullingPass(context, m_cameraIndex);
  if (!view) return;
  m_view.FillCullingPass(*view);
  // No sorting is requested, and unlike the scene pass no light culling is added.
  view->sortOrder = vSortOrder::None;
  view->blend = m_blend;
  view->rasterizer = m_rasterizer;
  view->depthStencil = m_depthStencil;
}
