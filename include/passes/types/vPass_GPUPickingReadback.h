#pragma once

#include "passes/vPassBase.h"

/// "GPUPickingReadback": reads a view's picking map back for vGPUIDManager, without waiting for it.
class VRENDER_API vPass_GPUPickingReadback : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _ExecutePass(const vExecuteContext& context) const override;

  uint32_t m_pickingMap = 0;
  float m_backBufferScale = 0;
};
