#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kernel/vExport.h"

struct GLFWwindow;

/// A desktop window for a frame buffer to present to. It starts hidden. One thread at a time, for all windows together.
class VRENDER_API vWindow {
 public:
  struct Size {
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const Size&) const = default;
  };

  /// Null, without a message, when there is no display. Window managers group windows by `className`.
  static std::unique_ptr<vWindow> Create(Size clientSize, const std::string& title, const std::string& className = {});
  /// Handles what has happened to all windows. Call it every frame.
  static void PollEvents();

  explicit vWindow(std::shared_ptr<GLFWwindow> native) : m_native(std::move(native)) {}
  /// The window disappears at once, and is destroyed when no frame buffer needs it any more.
  ~vWindow();

  void Show(bool show);
  /// Whether the user has asked to close it.
  bool IsCloseRequested() const;
  Size GetClientSize() const;
  void SetClientSize(Size size);
  /// Centres the window on the primary screen, and keeps the user from making it larger than that.
  void FitToScreen();
  /// Takes the 32-bit pictures of an ICO file. Without any, the default icon stays.
  void LoadIcon(const std::string& path);

  const std::shared_ptr<GLFWwindow>& GetNative() const { return m_native; }

 private:
  std::shared_ptr<GLFWwindow> m_native;
};
