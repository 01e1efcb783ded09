/*
 * Carries a view's shader options and its two filter masks from the pass description to the frame.
 * Read fills a header, Create turns that header into options and masks, and the two Fill methods
 * hand the results to a culling pass and to the render pass description of a push context.
 * TellUnreadOptions works at draw time, when the effects in use are known.
 */
#include "passes/vPassView.h"

#include "frame/vDisplayList.h"
#include "frame/vExecuteContext.h"
#include "frame/vPushContext.h"
#include "passes/vPassCreationContext.h"
#include "passes/vPassReadContext.h"
#include "passes/vPassSystemUtils.h"
#include "scene/vMaterialTable.h"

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

// The options, sort order and camera come from the culling pass in the push context, but both
// masks come from this view. Without a culling pass the description keeps what it had.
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

void vPassView::TellUnreadOptions(const vExecuteContext& context, const std::string& where) const {
  if (isOptionsChecked || !shaderOptions || !context.pushContext) {
    isOptionsChecked = true;
    return;
  }
  const vArray<vDisplayList*>& lists = context.pushContext->displayLists;
  const vDisplayList* list = context.layerIndex < lists.Count() ? lists[context.layerIndex] : nullptr;
  const vMaterialTable* table = list ? list->GetMaterialTable() : nullptr;
  const std::vector<const vEffect*> effects = table ? table->GetEffects() : std::vector<const vEffect*>();
  // The flag is still clear here, so a later call tries again once the list has effects.
  if (effects.empty()) return;  // nothing drawn yet, which tells nothing
  isOptionsChecked = true;
  vPassSystemUtils::TellUnreadOptions(where, shaderOptions, effects, "vPassView::Execute");
}
