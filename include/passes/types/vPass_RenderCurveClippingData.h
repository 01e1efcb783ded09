#pragma once

#include "passes/vClippingPassBase.h"

/// "RenderCurveClippingData": turns the request's clipping curves into records in its camera's view space (see
/// vFilterService), and gives a buffer their size and contents. Without input it uploads the last records again.
/// It declares a view, for the host's culling systems, but draws nothing.
class VRENDER_API vPass_RenderCurveClippingData : public vClippingPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  struct Header;

  void _Create(const vPassCreationContext& context) override;
  void _ExecutePass(const vExecuteContext& context) const override;

  uint32_t m_buffer = 0;  // name id
};
