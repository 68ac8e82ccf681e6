#pragma once
// Routes Xlib's protocol errors. Xlib has one process-wide error handler and
// its default one ends the process (a grab that another client holds fails
// with BadAccess). The router is installed once, on first use, in front of
// the handler that was there before (GDK's): the errors of a connection that
// asked for them are recorded for it, every other error goes to the previous
// handler unchanged. Nothing swaps the handler in and out.

#include <X11/Xlib.h>

#include <vector>

namespace talvero::platform::linux_x11 {

struct XErrorRecord {
  unsigned char error_code = 0;
  unsigned char request_code = 0;
  unsigned long serial = 0;
};

// While it lives, the errors of `display` are recorded here instead of being
// handed on. One capture per connection at a time.
class XErrorCapture {
 public:
  explicit XErrorCapture(Display* display);
  ~XErrorCapture();
  XErrorCapture(const XErrorCapture&) = delete;
  XErrorCapture& operator=(const XErrorCapture&) = delete;

  // The errors recorded since the last call. Errors of requests not yet
  // answered are not in it: call XSync first.
  std::vector<XErrorRecord> take();

 private:
  Display* display_;
};

}  // namespace talvero::platform::linux_x11
