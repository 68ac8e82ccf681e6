/*
 * Drives the X server as a user and an onlooker would, over one Xlib connection that open() makes
 * and the destructor closes. Key calls go out through XTest and return once the server has
 * processed them. Window lookups walk the tree down from the root afresh on each call, so nothing
 * is cached between calls. Clipboard reads hold a small conversation with the selection's owner
 * through a temporary window and give up at a deadline.
 */
#include "desktop/road/x_desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <chrono>

namespace talvero::testing {

namespace {
// A window that goes away while the tree is walked gives BadWindow; Xlib's
// default handler would end the test for it.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }
}  // namespace

std::unique_ptr<XDesktop> XDesktop::open() {
  // Xlib keeps one error handler for the whole process, so this one also covers other connections
  // made in it.
  XSetErrorHandler(ignore_x_error);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(display);
    return nullptr;
  }
  // The constructor is private, which std::make_unique could not reach.
  return std::unique_ptr<XDesktop>(new XDesktop(display));
}

XDesktop::~XDesktop() { XCloseDisplay(display_); }

void XDesktop::press(unsigned keycode) {
  XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
  // XSync sends the buffered request and waits for the server to process it; False keeps events
  // already queued, such as a selection's answer.
  XSync(display_, False);
}

void XDesktop::release(unsigned keycode) {
  XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
  XSync(display_, False);
}

void XDesktop::tap(unsigned keycode) {
  press(keycode);
  release(keycode);
}

std::optional<WindowBox> XDesktop::viewable_window(const std::string& title) {
  return search(DefaultRootWindow(display_), title);
}

std::optional<WindowBox> XDesktop::search(unsigned long window, const std::string& title) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // A window may be destroyed while the tree is walked: it is then skipped.
  if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<WindowBox> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    // An unmapped window cannot have viewable descendants, so its whole subtree is skipped.
    if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    XTextProperty name{};
    if (XGetWMName(display_, children[i], &name) && name.value) {
      if (title == reinterpret_cast<const char*>(name.value)) found = WindowBox{attributes.width, attributes.height};
      XFree(name.value);
    }
    if (!found) found = search(children[i], title);
  }
  if (children) XFree(children);
  return found;
}

bool XDesktop::selection_owned(const std::string& selection) {
  return XGetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False)) != None;
}

std::optional<std::string> XDesktop::clipboard_text() {
  // A window of its own for each read: the answer comes as a property on it.
  const ::Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  const Atom property = XInternAtom(display_, "TALVERO_ROAD_CLIPBOARD", False);
  // The server itself answers with property None when the selection has no owner, so that case
  // ends without waiting for the deadline.
  XConvertSelection(display_, XInternAtom(display_, "CLIPBOARD", False), XInternAtom(display_, "UTF8_STRING", False),
                    property, window, CurrentTime);
  XFlush(display_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  XEvent event;
  std::optional<std::string> text;
  bool answered = false;
  while (!(answered = XCheckTypedWindowEvent(display_, window, SelectionNotify, &event))) {
    if (std::chrono::steady_clock::now() > deadline) break;
    // The check above does not block, so this sleeps until the connection has data, for at most 20
    // ms, and the deadline is looked at again.
    pollfd connection{ConnectionNumber(display_), POLLIN, 0};
    ::poll(&connection, 1, 20);
  }
  if (answered && event.xselection.property != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units: 1 << 20 of them reads up to 4 MiB.
    XGetWindowProperty(display_, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after,
                       &data);
    text = std::string(data ? reinterpret_cast<const char*>(data) : "", data ? count : 0);
    if (data) XFree(data);
  }
  XDestroyWindow(display_, window);
  XSync(display_, False);
  return text;
}

}  // namespace talvero::testing
