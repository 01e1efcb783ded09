#pragma once

#include "passes/vClippingPassBase.h"

/// "RenderClipMapAndData": draws the objects that pass its filters into a clip map, in the order of pushing.
class VRENDER_API vPass_RenderClipMapAndData : public vClippingPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _Prepare(vExecuteContext& context) const override;
  void _ExecutePass(const vExecuteContext& context) const override;
};
