#pragma once

#include <memory>

#include "demo/Showcase.h"
#include "graphics/simulated/vSimulatedHeadset.h"

namespace example {

/// Both eyes of the simulated headset, drawn in one pass and shown side by side. The hidden area keeps its clear
/// colour. With `--window` the head sways, and the headset's mirror shows what the left eye sees.
class HeadsetShowcase : public Showcase {
 public:
  ~HeadsetShowcase() override;

  void BuildScene(Stage& stage, const Options& options) override;
  void PrepareFrame(Stage& stage, vRenderRequest& request) override;
  void Report() const override;
  bool BringsWindow() const override { return true; }
  bool IsWindowOpen() const override;

 private:
  std::shared_ptr<vSimulatedHeadset> m_headset;
  bool m_sways = false;
};

}  // namespace example
