#pragma once

#include "passes/vPassBase.h"

/// "SensorRootViewDeclaration": declares one root view of the request's pass-through context.
class VRENDER_API vPass_SensorRootViewDecl : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _ExecutePass(const vExecuteContext& context) const override;

  uint32_t m_cameraIndex = 0;
  uint32_t m_viewIndex = 0;
  uint32_t m_sensorCameraIndex = 0;
};
