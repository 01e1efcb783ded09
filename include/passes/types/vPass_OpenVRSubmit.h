#pragma once

#include "passes/vHeadsetSubmitPassBase.h"

/// "OpenVRSubmit": hands the images of both eyes to the headset.
class VRENDER_API vPass_OpenVRSubmit : public vHeadsetSubmitPassBase {
 public:
  static void Register();
  static void Read(const vPassReadContext& context);

 private:
  struct Header;

  void _Create(const vPassCreationContext& context) override;
};
