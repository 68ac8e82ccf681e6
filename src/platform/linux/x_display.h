#pragma once
// An owned Xlib connection.

#include <X11/Xlib.h>

#include <memory>

namespace talvero::platform::linux_x11 {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

}  // namespace talvero::platform::linux_x11
