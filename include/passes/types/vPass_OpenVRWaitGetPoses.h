#pragma once

#include "passes/vPassBase.h"

/// "OpenVRWaitGetPoses": gives the request's eye cameras the headset's poses, or in sensor mode leaves that to the
/// request's pass-through context. Either way it makes the request a stereo one.
class VRENDER_API vPass_OpenVRWaitGetPoses : public vPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  void _Create(const vPassCreationContext& context) override;
  void _Prepare(vExecuteContext& context) const override;

  int32_t m_cameraIndex = 0;
  bool m_isSensorMode = false;
};
