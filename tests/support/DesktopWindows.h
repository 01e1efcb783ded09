#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

/// A window on the display that DISPLAY names, as another program sees it.
struct DesktopWindow {
  /// What a window manager would do for the user.
  void Close() const;
  void Resize(uint32_t newWidth, uint32_t newHeight) const;

  unsigned long id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<uint32_t> icon;  ///< width, height, then ARGB texels
};

/// The visible windows with that title.
std::vector<DesktopWindow> FindDesktopWindows(const std::string& title);

}  // namespace test
