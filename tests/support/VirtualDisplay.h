#pragma once

#include <sys/types.h>

#include "support/Picture.h"
#include "support/TempDir.h"

namespace test {

/// An X server without a screen (Xvfb), which DISPLAY names while this lives. It has no window manager, so windows
/// open at its top left corner unless they are moved.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(uint32_t width = 320, uint32_t height = 240);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool IsRunning() const { return m_running; }
  /// What a user would see now.
  Picture Screenshot() const;

 private:
  TempDir m_folder;
  pid_t m_server = 0;
  bool m_running = false;
};

}  // namespace test
