#pragma once

#include "passes/types/vPass_Render2DQuad.h"

/// "RenderDOFBokeh": draws one point for each block of 2 by 2 pixels of the render buffer, for its material to spread
/// into a bokeh shape. It ignores "PassStates", and its grid keeps the size that the runtime was built with.
class VRENDER_API vPass_RenderDOFBokeh : public vPass_Render2DQuad {
 public:
  static void Register();

 private:
  void _Create(const vPassCreationContext& context) override;
  void _Resize(const ZUN::vTVec2<int>& size) override;
};
