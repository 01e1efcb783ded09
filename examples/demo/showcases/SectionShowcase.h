#pragma once

#include "demo/Showcase.h"

namespace example {

/// The subject cut along an upright zig-zag wall.
class SectionShowcase : public Showcase {
 public:
  void BuildScene(Stage& stage, const Options& options) override {
    Showcase::BuildScene(stage, options);
    constexpr uint32_t kCurveId = 1;
    // Drawn for a subject of radius 1; its matrix fits it to the real one. What lies on its right is cut away.
    stage.options.curveClippingInput = {{0, 1, 0, 0},  // one curve
                                        {kCurveId, 5, 0, 0}, {0, 1, 0, 0},  // of five points, swept along y
                                        {-1.2f, 0, 0.1f, 0}, {-0.3f, 0, 0.5f, 0}, {0, 0, 0, 0}, {0.8f, 0, 0, 0}, {1.2f, 0, 0.3f, 0}};
    const double radius = stage.subject.radius;
    stage.options.curveClippingMatrices[kCurveId] = ZUN::vMatrix44d::Scaling({radius, radius, radius});
  }
};

}  // namespace example
