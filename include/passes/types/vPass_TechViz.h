#pragma once

#include "graphics/vTechViz.h"
#include "passes/vPassBase.h"

/// "TechViz": marks a point of the frame for the display system, with a camera's matrices where the main viewpoint
/// begins. It draws nothing and is never skipped.
class VRENDER_API vPass_TechViz : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _ExecutePass(const vExecuteContext& context) const override;

  vTechVizUtils::InfoType m_type{};
  uint32_t m_cameraIndex = 0;
};
