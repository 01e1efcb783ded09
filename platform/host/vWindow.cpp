#include "host/vWindow.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {

/// The connection to the display, open while there are windows.
struct Display {
  ~Display() { glfwTerminate(); }
};

std::weak_ptr<Display> s_display;

std::shared_ptr<Display> Connect() {
  std::shared_ptr<Display> display = s_display.lock();
  if (!display && glfwInit()) s_display = display = std::make_shared<Display>();
  return display;
}

}  // namespace

std::unique_ptr<vWindow> vWindow::Create(Size clientSize, const std::string& title) {
  std::shared_ptr<Display> display = Connect();
  if (!display) return nullptr;

  glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* native = glfwCreateWindow(static_cast<int>(clientSize.width), static_cast<int>(clientSize.height),
                                        title.c_str(), nullptr, nullptr);
  if (!native) return nullptr;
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
