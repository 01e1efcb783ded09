#pragma once

#include "passes/vPassBase.h"

/// "SensorUpdate": has the request's pass-through context updated when the frame is committed.
class VRENDER_API vPass_SensorUpdate : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Prepare(vExecuteContext& context) const override;
};
