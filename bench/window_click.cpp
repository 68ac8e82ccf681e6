/*
 * Finds a window by its exact size among the root window's direct children and posts a pointer
 * move, a press and a release there. The first viewable match in the server's list is used and the
 * search ends with it.
 */
#include "window_click.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <memory>

namespace talvero::bench {

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// XQueryTree allocates the child list, so it goes back through XFree; unique_ptr skips the call
// for a null list.
struct XFreer {
  void operator()(Window* windows) const { XFree(windows); }
};

}  // namespace

bool click_in_window(int width, int height, int x, int y) {
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  int event = 0, error = 0, major = 0, minor = 0;
  if (!display || !XTestQueryExtension(display.get(), &event, &error, &major, &minor)) return false;
  const Window root = DefaultRootWindow(display.get());
  Window parent = 0, unused = 0;
  Window* raw_children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display.get(), root, &unused, &parent, &raw_children, &count)) return false;
  std::unique_ptr<Window, XFreer> children(raw_children);
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display.get(), raw_children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable || attributes.width != width || attributes.height != height) continue;
    // A root child's position is in root coordinates, so a window at (300, 200) with point (10,
    // 20) is clicked at (310, 220).
    XTestFakeMotionEvent(display.get(), -1, attributes.x + x, attributes.y + y, CurrentTime);
    XTestFakeButtonEvent(display.get(), 1, True, CurrentTime);
    XTestFakeButtonEvent(display.get(), 1, False, CurrentTime);
    XSync(display.get(), False);
    return true;
  }
  return false;
}

}  // namespace talvero::bench
