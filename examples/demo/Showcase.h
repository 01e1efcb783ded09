#pragma once

#include <memory>
#include <span>

#include "demo/Options.h"
#include "demo/Stage.h"
#include "frame/vRenderRequest.h"

namespace example {

/// A showcase is data: the folder of its name under showcases/ holds its pass system and whichever effects, shaders and
/// materials differ from those of showcases/common. This class is what it needs from the host besides. The defaults
/// suit a showcase that is data alone.
class Showcase {
 public:
  virtual ~Showcase() = default;

  virtual vNode3DCS* CreateCullingSystem();
  /// Puts the model or the assembly on the stage, and lights it.
  virtual void BuildScene(Stage& stage, const Options& options);
  /// Runs before every frame. The request has the stage's scene and options, and its camera as the first.
  virtual void PrepareFrame(Stage&, vRenderRequest&) {}
  /// How many frames to draw; the last is the picture. The first also compiles the shaders.
  virtual int GetFrameCount() const { return 2; }
  /// Prints the showcase's own figures, after the last frame.
  virtual void Report() const {}
  /// Whether its pass system opens a window that `--window` should use in place of the demo's.
  virtual bool BringsWindow() const { return false; }
  /// Whether that window is there, after a frame.
  virtual bool IsWindowOpen() const { return false; }
};

struct ShowcaseEntry {
  const char* name;
  std::unique_ptr<Showcase> (*create)();
};

/// The first is the default.
std::span<const ShowcaseEntry> GetShowcases();

}  // namespace example
