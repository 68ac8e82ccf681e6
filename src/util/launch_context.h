#pragma once
// The GIO launch context for every program this process starts through GIO:
// the process-only environment variables as they were at start
// (util/launch_environment.h). Header-only, for the layers that launch
// through GIO.

#include <gio/gio.h>

#include "util/glib_owners.h"
#include "util/launch_environment.h"

namespace talvero::util {

// A plain context: the display's own context is a GDK object that belongs to
// the main thread, and launches happen on any thread.
inline GObjectPtr<GAppLaunchContext> launch_context() {
  GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
  for (const auto& variable : launch_variables()) {
    if (variable.value) {
      g_app_launch_context_setenv(context.get(), variable.name.c_str(), variable.value->c_str());
    } else {
      g_app_launch_context_unsetenv(context.get(), variable.name.c_str());
    }
  }
  return context;
}

}  // namespace talvero::util
