#pragma once

#include <vector>

#include "passes/vPassBase.h"

/// "Blit": copies a zone of a texture or back buffer into a zone of another, scaled to fit.
class VRENDER_API vPass_Blit : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  struct Side {
    uint32_t resource = 0;
    uint32_t slice = 0;
    std::vector<float> zone;  // x0, y0, x1, y1, as many as were given
    bool isBackBuffer = false;
    vStereoType::Type stereoType = vStereoType::Mono;
  };

  void _Create(const vPassCreationContext& context) override;
  void _ExecutePass(const vExecuteContext& context) const override;

  static vCommandData_Blit::Side _ResolveSide(const vExecuteContext& context, const Side& side);

  Side m_source;
  Side m_destination;
  vCommandData_Blit m_blit;
};
