#pragma once

#include "passes/vHeadsetSubmitPassBase.h"

/// "OpenVRSubmitSLI": hands the left eye's images to the headset, for set-ups in which each GPU holds its own eye in
/// them.
class VRENDER_API vPass_OpenVRSubmitSLI : public vHeadsetSubmitPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  struct Header;

  void _Create(const vPassCreationContext& context) override;
};
