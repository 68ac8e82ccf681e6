/*
 * Answers which application and window have the user's attention by asking the X server on a
 * connection opened for each query. The query reads the active window's id from the root window,
 * then looks up that window's application name and title separately. Both lookups go through one
 * property reader, which hands its buffer to an owner, and two typed wrappers that check the item
 * width.
 */
#include "platform/linux/x11_frontmost_app.h"

// Before Xlib, which defines Status as a macro.
#include "platform/linux/terminal_emulators.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/linux/x_display.h"
#include "platform/linux/x_error_router.h"

namespace talvero::platform::linux_x11 {

namespace {

struct XFreer {
  void operator()(unsigned char* data) const { XFree(data); }
};
using XData = std::unique_ptr<unsigned char, XFreer>;

// One property of a window; none when absent or of another type.
struct Property {
  XData data;
  unsigned long items = 0;
  int format = 0;
};

// The length 4096 counts 32-bit units, so at most 16384 bytes are read and a longer value is cut
// there.
std::optional<Property> read_property(Display* display, Window window, Atom name, Atom type) {
  Atom actual_type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, name, 0, 4096, False, type, &actual_type, &format, &items, &after,
                         &data) != Success)
    return std::nullopt;
  // Owned before the checks, since Xlib can return a buffer even when the type does not match.
  XData owned(data);
  if (!data || (type != AnyPropertyType && actual_type != type) || items == 0) return std::nullopt;
  return Property{std::move(owned), items, format};
}

std::optional<std::string> text_property(Display* display, Window window, Atom name, Atom type) {
  auto property = read_property(display, window, name, type);
  if (!property || property->format != 8) return std::nullopt;
  // The item count sets the length, so embedded NULs survive: WM_CLASS holds two strings, as in
  // "xterm\0XTerm\0".
  return std::string(reinterpret_cast<const char*>(property->data.get()), property->items);
}

std::optional<unsigned long> cardinal_property(Display* display, Window window, Atom name, Atom type) {
  auto property = read_property(display, window, name, type);
  if (!property || property->format != 32) return std::nullopt;
  // Xlib hands out format 32 items as longs, 8 bytes each on 64-bit Linux, so a 32-bit pointer
  // type would misread them.
  return reinterpret_cast<const unsigned long*>(property->data.get())[0];
}

std::optional<std::string> app_name(Display* display, Window window) {
  if (auto wm_class = text_property(display, window, XA_WM_CLASS, XA_STRING)) {
    if (auto parsed = parse_wm_class(*wm_class)) return parsed->class_name;
  }
  // With True the atom is not created; None means no client has ever named it, so no window can
  // have the property.
  Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return std::nullopt;
  auto pid = cardinal_property(display, window, pid_atom, XA_CARDINAL);
  if (!pid) return std::nullopt;
  std::ifstream comm("/proc/" + std::to_string(*pid) + "/comm");
  std::string name;
  if (!std::getline(comm, name) || name.empty()) return std::nullopt;
  return name;
}

std::optional<std::string> window_title(Display* display, Window window) {
  Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", True);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
  // A None type equals AnyPropertyType and would let text of any type through, so both atoms must
  // exist.
  if (net_wm_name != None && utf8 != None) {
    if (auto title = text_property(display, window, net_wm_name, utf8)) return title;
  }
  return text_property(display, window, XA_WM_NAME, XA_STRING);
}

}  // namespace

std::optional<FrontmostApp> X11FrontmostApp::query() {
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) return std::nullopt;
  // X errors (a window that vanished between two reads) must not end the
  // process; they are recorded for this connection and dropped.
  XErrorCapture errors(display.get());
  std::optional<FrontmostApp> answer;
  Atom active_atom = XInternAtom(display.get(), "_NET_ACTIVE_WINDOW", True);
  if (active_atom != None) {
    auto active = cardinal_property(display.get(), DefaultRootWindow(display.get()), active_atom, XA_WINDOW);
    // A window id of None means that no window is active.
    if (active && *active != None) {
      Window window = static_cast<Window>(*active);
      answer = FrontmostApp{app_name(display.get(), window), window_title(display.get(), window)};
    }
  }
  // The round trip brings in outstanding errors while the capture still exists.
  XSync(display.get(), False);
  return answer;
}

}  // namespace talvero::platform::linux_x11
