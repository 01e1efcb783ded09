#pragma once

#include <vector>

#include "passes/vMaterialAndStatesOverrideBehaviour.h"
#include "passes/vPassSystemUtils.h"
#include "passes/vPassView.h"

/// "RenderSceneGraph": draws the objects of the request's scene that pass its filters, from one of its cameras.
/// It records no draw itself: it declares a view, whose display list the scene's culling systems fill.
class VRENDER_API vPass_RenderSceneGraph : public vMaterialAndStatesOverrideBehaviour {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _PushCullingPasses(vPushContext& context) const override;
  void _Prepare(vExecuteContext& context) const override;
  void _ExecutePass(const vExecuteContext& context) const override;

  vPassView m_view;
  vSortOrder::Type m_sortOrder{};
  uint32_t m_cameraIndex = 0;
  std::vector<vResourceBindingEntry> m_bindings;
  uint32_t m_passFlags = 0;  // for vRenderPassDesc
};
