#pragma once

#include "graphics/vBlendState.h"
#include "graphics/vDepthStencilState.h"
#include "graphics/vRasterizerState.h"
#include "passes/vPassBase.h"
#include "passes/vPassView.h"

/// What a "GPGPU" pass tells the owned objects of a request about itself.
struct vGPGPUSettings {
  vPassView view;
  vSortOrder::Type sortOrder{};
  uint32_t cameraIndex = 0;
  vBlendState::Desc blend = vBlendState::Desc::Default();
  vRasterizerState::Desc rasterizer = vRasterizerState::Desc::Default();
  vDepthStencilState::Desc depthStencil = vDepthStencilState::Desc::Default();
};

/// "GPGPU": has the scene culled for a view, then lets each of the request's owned objects record GPU work of its own,
/// with a full memory barrier after each. It has no target.
class VRENDER_API vPass_GPGPU : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _PushCullingPasses(vPushContext& context) const override;
  void _Prepare(vExecuteContext& context) const override;
  void _ExecutePass(const vExecuteContext& context) const override;

  vGPGPUSettings m_settings;
  mutable uint64_t m_executionCount = 0;
};
