#pragma once

#include "passes/vPassBase.h"

/// "Clear": clears colour, depth and stencil targets, within a scissor rectangle if it has one.
class VRENDER_API vPass_Clear : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

  ~vPass_Clear() override;

 private:
  struct Target {
    uint32_t resource = 0;
    vStereoType::Type stereoType = vStereoType::Mono;
    uint32_t mask = 0;  // of vClearMask
  };

  void _Create(const vPassCreationContext& context) override;
  void _ExecutePass(const vExecuteContext& context) const override;

  /// The targets that `key` names; one named again is cleared once.
  void _AddTargets(const vPassCreationContext& context, const char* key, vPoolList names, uint32_t mask);

  handletd<vRstState> m_state;
  vCommandData_Clear m_clear;
  vArray<Target> m_targets;
};
