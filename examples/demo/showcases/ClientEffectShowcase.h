#pragma once

#include "demo/Showcase.h"

namespace example {

/// Draws the parts with the client effect "Contours". Material files can name only plain effects, so it makes a client
/// material for each of theirs.
class ClientEffectShowcase : public Showcase {
 public:
  void BuildScene(Stage& stage, const Options& options) override;
};

}  // namespace example
