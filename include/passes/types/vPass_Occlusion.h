#pragma once

#include <array>

#include "frame/vOcclusionSystem.h"
#include "passes/vPassBase.h"

/// "Occlusion": tests the boxes that a culling system has queried against the depth that the passes before it have
/// drawn; see vOcclusionSystem. It is never skipped, and does nothing in a frame without an occlusion context.
class VRENDER_API vPass_Occlusion : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _ExecutePass(const vExecuteContext& context) const override;

  void _AddFramebuffer(uint32_t depthId, uint32_t colorId);

  handletd<vShaderOptions> m_shaderOptions;
  uint32_t m_depthId = 0;
  uint32_t m_secondDepthId = 0;
  std::array<uint32_t, 2> m_cameraIndices{};
  vOcclusionSystem::EMode m_mode = vOcclusionSystem::EMode::UploadOnly;
  ZUN::vString m_techniqueSuffix;
  bool m_debugBoxes = false;
};
