/*
 * Switches on Xlib's own locking and reports whether that worked.
 */
#include "platform/linux/xlib_threads.h"

#include <X11/Xlib.h>

namespace talvero::platform::linux_x11 {

bool init_xlib_threads() { return XInitThreads() != 0; }

}  // namespace talvero::platform::linux_x11
