#pragma once

#include "passes/types/vPass_Render2DQuad.h"

/// "RenderFullscreen": draws the whole target with one material.
class VRENDER_API vPass_RenderFullscreen : public vPass_Render2DQuad {
 public:
  static void Register();

 private:
  void _Create(const vPassCreationContext& context) override;
};
