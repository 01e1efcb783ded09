#pragma once

#include "demo/Showcase.h"
#include "graphics/vCaptureDescription.h"
#include "host/Engine.h"

namespace example {

/// A showcase's pass system, made live for a target of the stage's size.
class Renderer {
 public:
  /// Takes each of filters.json, resources.json and layers.json from the first folder that has it, and runs the layer
  /// "Main". Draws offscreen unless there is a window. Throws when there is no such layer.
  Renderer(const Folders& folders, Stage& stage, Showcase& showcase, HWND window = nullptr);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// With `picture`, waits for the frame and brings it back.
  void DrawFrame(vCapturedImage* picture = nullptr);

 private:
  Stage& m_stage;
  Showcase& m_showcase;
  handletd<vRenderBuffer> m_renderBuffer;
  vRenderRequest m_request;
};

}  // namespace example
