/*
 * Opens desktop windows through GLFW and ties the library's lifetime to them. Creating a window
 * initializes GLFW if no other window holds it, and each window's deleter keeps a shared
 * reference, so the library terminates after the last window is destroyed. The other methods act
 * on the native handle.
 */
#include "host/vWindow.h"

#include <vector>

#include "host/vIconFile.h"
#include "kernel/vReadFile.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {

/// The connection to the display, open while there are windows.
struct Display {
  ~Display() { glfwTerminate(); }
};

// Weak, so that it never keeps GLFW running by itself.
std::weak_ptr<Display> s_display;

// Null when GLFW fails to initialize; the next call tries again.
std::shared_ptr<Display> Connect() {
  std::shared_ptr<Display> display = s_display.lock();
  if (!display && glfwInit()) s_display = display = std::make_shared<Display>();
  return display;
}

}  // namespace

std::unique_ptr<vWindow> vWindow::Create(Size clientSize, const std::string& title, const std::string& className) {
  std::shared_ptr<Display> display = Connect();
  if (!display) return nullptr;

  // Hints must precede the window's creation. No OpenGL context is made, and the window stays
  // hidden until `Show(true)`.
  glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, className.c_str());
  GLFWwindow* native = glfwCreateWindow(static_cast<int>(clientSize.width), static_cast<int>(clientSize.height),
                                        title.c_str(), nullptr, nullptr);
  if (!native) return nullptr;
  // The window goes before the reference to the display, as `glfwTerminate` must come last. The
  // explicit reset matters because a weak pointer to the window would keep the deleter, and its
  // capture, alive.
  return std::make_unique<vWindow>(std::shared_ptr<GLFWwindow>(native, [display](GLFWwindow* window) mutable {
    glfwDestroyWindow(window);
    display.reset();
  }));
}

void vWindow::PollEvents() {
  if (!s_display.expired()) glfwPollEvents();
}

vWindow::~vWindow() { Show(false); }

void vWindow::Show(bool show) { show ? glfwShowWindow(m_native.get()) : glfwHideWindow(m_native.get()); }

bool vWindow::IsCloseRequested() const { return glfwWindowShouldClose(m_native.get()); }

vWindow::Size vWindow::GetClientSize() const {
  int width = 0;
  int height = 0;
  glfwGetFramebufferSize(m_native.get(), &width, &height);
  return {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

void vWindow::SetClientSize(Size size) {
  glfwSetWindowSize(m_native.get(), static_cast<int>(size.width), static_cast<int>(size.height));
}

void vWindow::FitToScreen() {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* screen = monitor ? glfwGetVideoMode(monitor) : nullptr;
  if (!screen) return;
  int screenX = 0, screenY = 0, width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0;
  glfwGetMonitorPos(monitor, &screenX, &screenY);
  glfwGetWindowSize(m_native.get(), &width, &height);
  glfwGetWindowFrameSize(m_native.get(), &left, &top, &right, &bottom);

  // Positions and limits are those of the client area.
  const int maxWidth = screen->width - left - right, maxHeight = screen->height - top - bottom;
  // With a 1920x1080 screen and a frame of 1, 30, 1 and 1 (left, top, right, bottom), the limit is
  // 1918x1049, and an 800x600 window at screen origin 0,0 goes to 560,254.
  glfwSetWindowSizeLimits(m_native.get(), 1, 1, maxWidth, maxHeight);
  glfwSetWindowPos(m_native.get(), screenX + left + (maxWidth - width) / 2, screenY + top + (maxHeight - height) / 2);
}

void vWindow::LoadIcon(const std::string& path) {
  std::vector<vIconImage> pictures = DecodeIconFile(ZUN::ReadWholeFile(path.c_str()).value_or(""));
  std::vector<GLFWimage> images;
  images.reserve(pictures.size());
  // Each image only points into `pictures`, which must outlive the call below.
  for (vIconImage& picture : pictures)
    images.push_back({static_cast<int>(picture.side), static_cast<int>(picture.side), picture.pixels.data()});
  // A count of 0 would bring back the default icon.
  if (!images.empty()) glfwSetWindowIcon(m_native.get(), static_cast<int>(images.size()), images.data());
}
