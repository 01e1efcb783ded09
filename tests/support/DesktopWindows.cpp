/*
 * Finds and drives windows as a separate X client would, with a connection that lasts for one
 * call. The search walks the direct children of the root window and copies what it learns into
 * plain structs, which stay usable after the connection has closed. Closing and resizing then need
 * nothing but the stored window id.
 */
#include "support/DesktopWindows.h"

#include <memory>
#include <span>

// Last, because its macros take common words.
#include <X11/Xlib.h>

namespace test {
namespace {

/// Closing it sends what has been asked.
std::unique_ptr<Display, int (*)(Display*)> Connect() { return {XOpenDisplay(nullptr), XCloseDisplay}; }

/// Xlib hands out 32-bit items as longs.
template <class Item>
std::vector<Item> GetProperty(Display* display, Window window, const char* name) {
  // The limit counts 32-bit units, so an icon of 63 by 63 with its two size words takes 3971 and
  // fits.
  constexpr long kMaxWords = 4096;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, kMaxWords, False, AnyPropertyType, &type,
                     &format, &count, &left, &data);
  const auto* items = reinterpret_cast<const Item*>(data);
  // The count is in items of the property's own format, so Item must match it: char for 8 bits,
  // unsigned long for 32. A window without the property has a count of 0 and gives an empty
  // vector.
  std::vector<Item> result(items, items + count);
  XFree(data);
  return result;
}

}  // namespace

void DesktopWindow::Close() const {
  const auto display = Connect();
  XEvent event = {.xclient = {.type = ClientMessage,
                              .window = id,
                              .message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False),
                              .format = 32}};
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(display.get(), id, False, NoEventMask, &event);
}

void DesktopWindow::Resize(uint32_t newWidth, uint32_t newHeight) const {
  // The temporary connection lives to the end of the statement, so it closes after the request is
  // made.
  XResizeWindow(Connect().get(), id, newWidth, newHeight);
}

std::vector<DesktopWindow> FindDesktopWindows(const std::string& title) {
  const auto display = Connect();
  if (!display) return {};
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count);

  std::vector<DesktopWindow> found;
  for (const Window window : std::span(children, count)) {
    XWindowAttributes place;
    XGetWindowAttributes(display.get(), window, &place);
    const auto name = GetProperty<char>(display.get(), window, "_NET_WM_NAME");
    if (place.map_state != IsViewable || std::string(name.begin(), name.end()) != title) continue;
    const auto icon = GetProperty<unsigned long>(display.get(), window, "_NET_WM_ICON");
    // The iterator pair narrows each long to the 32 bits that carry data.
    found.push_back({window, place.x, place.y, place.width, place.height, {icon.begin(), icon.end()}});
  }
  XFree(children);
  return found;
}

}  // namespace test
