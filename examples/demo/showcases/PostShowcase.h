#pragma once

#include "demo/Showcase.h"

namespace example {

/// The subject through a lens with a shallow depth of field, under a label and the profiling overlay.
class PostShowcase : public Showcase {
 public:
  void BuildScene(Stage& stage, const Options& options) override;
  /// The overlay shows the times of the frame before, which should not be the one that compiles the shaders.
  int GetFrameCount() const override { return 4; }
};

}  // namespace example
