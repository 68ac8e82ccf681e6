#pragma once
// Xlib is used from several threads (GDK on the main thread, the key tap's
// thread, the frontmost-application query), so it must be made thread-safe
// before any other Xlib call of the process.

namespace talvero::platform::linux_x11 {

// Call first thing in the process; false when Xlib cannot be made thread-safe.
bool init_xlib_threads();

}  // namespace talvero::platform::linux_x11
