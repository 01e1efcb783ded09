#pragma once

#include "demo/Showcase.h"

namespace example {

/// Traced shadows and reflections, with hit shaders from the materials' own effect.
class RayTraced : public Showcase {
 public:
  void BuildScene(Stage& stage, const Options& options) override;
};

}  // namespace example
