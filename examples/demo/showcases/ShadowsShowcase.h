#pragma once

#include "demo/Showcase.h"

namespace example {

/// A sun with three cascades, and a spot light. Their cameras follow the viewer's in the request, in that order.
class ShadowsShowcase : public Showcase {
 public:
  /// Registers the semantics through which the shaders get the shadow passes' matrices.
  ShadowsShowcase();

  void BuildScene(Stage& stage, const Options& options) override;
  void PrepareFrame(Stage& stage, vRenderRequest& request) override;
};

}  // namespace example
