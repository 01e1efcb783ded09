#pragma once

#include <cstdint>

#include "graphics/vHandles.h"
#include "kernel/vExport.h"
#include "kernel/vTVec.h"
#include "kernel/vUInt128.h"

/// The desktop windows that mirror a headset: one for each key, shared by all who acquire it.
///
/// No lock is taken; passes call it under the pass resource manager's, and a host may between frames. A handle is valid
/// until the last release of its key, and ignored afterwards.
class VRENDER_API vRenderWindow {
 public:
  using Handle = handletd<vRenderWindow>;

  vRenderWindow() = delete;

  /// True when the key is new: the caller must then call Create.
  static bool Acquire(uint32_t key, Handle& window);
  /// Opens the window hidden, resizable and centred. Without a display it does nothing, and says nothing.
  static void Create(Handle window, uint32_t width, uint32_t height, const char* title);
  /// The last release closes the window.
  static void Release(uint32_t key);

  /// A window that the user has closed stays closed. The engine handles no window events: the host's loop must
  /// (vWindow::PollEvents), or the window neither repaints nor learns that it was closed or resized.
  static void Show(Handle window, bool show);
  static bool IsShown(Handle window);
  /// 0 while there is no window.
  static handletd<vFrameBuffer> GetFrameBuffer(Handle window);
  static void GetClientSize(Handle window, ZUN::vTVec2<int>& size);
  /// Does nothing unless the window is shown.
  static void Present(Handle window, const ZUN::vUInt128& key);
};
