#pragma once

struct vExecuteContext;

/// Hands out execute contexts and keeps them, with their resources and runtime materials, for three frames.
/// Process-wide; frame thread only.
class vExecuteContextRing {
 public:
  vExecuteContextRing() = delete;

  /// An empty context. One taken in frame F is emptied again at the end of frame F + 2.
  static vExecuteContext& Take();
  static void NextFrame();
  static void Terminate();
};
