/*
 * Answers whether the X display opens and offers XInput 2.1 or later and XTest. Each call opens
 * its own connection, so the answer follows the current display.
 */
#include "platform/linux/x11_accessibility_trust.h"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include "platform/linux/x_display.h"
#include "platform/linux/x_error_router.h"

namespace talvero::platform::linux_x11 {

namespace {

bool has_extensions(Display* display) {
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return false;
  // Sent as the version wanted and overwritten with the server's answer, so 2.0 is refused below.
  int major = 2, minor = 1;
  if (XIQueryVersion(display, &major, &minor) != Success) return false;
  if (major < 2 || (major == 2 && minor < 1)) return false;
  int test_event = 0, test_error = 0, test_major = 0, test_minor = 0;
  return XTestQueryExtension(display, &test_event, &test_error, &test_major, &test_minor);
}

}  // namespace

bool X11AccessibilityTrust::is_trusted() {
  DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) return false;
  // Declared after the display, so the capture ends before the connection closes.
  XErrorCapture errors(display.get());
  bool trusted = has_extensions(display.get());
  // Any error is answered before the capture ends.
  XSync(display.get(), False);
  return trusted;
}

}  // namespace talvero::platform::linux_x11
