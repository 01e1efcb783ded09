#pragma once

#include "passes/vPassBase.h"

/// "GenerateMips": builds the mip chain of a texture from its first level.
class VRENDER_API vPass_GenerateMips : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _ExecutePass(const vExecuteContext& context) const override;

  uint32_t m_texture = 0;
};
