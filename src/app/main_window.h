#pragma once
// Bringing the main window to the front, re-creating it when it was closed.

#include "app/generate_context.h"
#include "framework/app_handle.h"
#include "util/result.h"

namespace talvero::app {

// Sets the regular activation policy, finds the "main" window or re-creates it
// from its configured entry, then un-minimises, shows and focuses it. The first
// failing step ends it with its text. Safe to call from any thread.
util::Status reveal_main_window(const framework::AppHandle& app);

}  // namespace talvero::app
