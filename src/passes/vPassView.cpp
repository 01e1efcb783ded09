#include "passes/vPassView.h"

#include "frame/vExecuteContext.h"
#include "frame/vPushContext.h"
#include "passes/vPassCreationContext.h"
#include "passes/vPassReadContext.h"
#include "passes/vPassSystemUtils.h"

void vPassView::Read(const vPassReadContext& context, Header& header) {
  vPassSystemUtils::ReadShaderOptions(context, header.shaderOptions);
  context.ReadStrings("Filters", header.filters);
  context.ReadStrings("RequiredFilters", header.requiredFilters);
}

void vPassView::Create(const vPassCreationContext& context, const Header& header) {
  shaderOptions = vPassBase::_BuildShaderOptions(context, header.shaderOptions);
  CombineFilters(context, filterMask, header.filters);
  CombineFilters(context, requiredFilterMask, header.requiredFilters);
}

void vPassView::FillCullingPass(vCullingPass& cullingPass) const {
  cullingPass.shaderOptions = shaderOptions;
  cullingPass.filterMask = filterMask;
  cullingPass.requiredFilterMask = requiredFilterMask;
}

void vPassView::FillPassDesc(vExecuteContext& context) const {
  const vCullingPass* cullingPass = context.pushContext->cullingPass;
  if (!cullingPass) return;
  vRenderPassDesc& desc = *context.passDesc;
  desc.shaderOptions = cullingPass->shaderOptions;
  desc.sortOrder = cullingPass->sortOrder;
  desc.cullingCamera = cullingPass->cullingCameraIndex;
  desc.filterMask = filterMask;
  desc.requiredFilterMask = requiredFilterMask;
}
