#pragma once

#include <cstdio>

#include "demo/Showcase.h"
#include "demo/Subjects.h"
#include "host/OcclusionCS.h"

namespace example {

/// A gearbox whose housing hides most of its parts. The first frame draws them all and finds out which.
class OcclusionShowcase : public Showcase {
 public:
  vNode3DCS* CreateCullingSystem() override { return m_cullingSystem = new OcclusionCS; }

  void BuildScene(Stage& stage, const Options& options) override {
    Showcase::BuildScene(stage, options);
    if (options.model.empty()) AddGearbox(stage);
  }

  int GetFrameCount() const override { return 3; }

  void Report() const override {
    std::printf("nodes:  %u of %u drawn\n", m_cullingSystem->GetDrawnCount(), m_cullingSystem->GetNumberOfNodes());
  }

 private:
  OcclusionCS* m_cullingSystem = nullptr;  // the stage's
};

}  // namespace example
