#pragma once

#include "passes/vMaterialAndStatesOverrideBehaviour.h"
#include "passes/vPassView.h"

struct vRenderingOptions;

/// "RenderShadowMap": draws the shadow casters from one of the request's cameras (see vShadowCamera), and publishes that
/// camera's matrices in the request's options. A camera whose view is the identity counts as unused.
class VRENDER_API vPass_RenderShadowMap : public vMaterialAndStatesOverrideBehaviour {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _PushCullingPasses(vPushContext& context) const override;
  void _Prepare(vExecuteContext& context) const override;
  void _ExecutePass(const vExecuteContext& context) const override;

  /// False, with nothing written, when an index has no place in the options.
  bool _PublishMatrices(const vCamera& camera, vRenderingOptions& options) const;

  vPassView m_view;
  uint32_t m_shadowIndex = 0;
  uint32_t m_cascadeCount = 0;
  uint32_t m_cascadeIndex = 0;
  uint32_t m_resolution = 0;
  uint32_t m_cameraIndex = 0;
};
