#pragma once
// The overlay calls a recording makes, wired to the running application's
// overlay panel.

#include "framework/app_handle.h"
#include "managers/recording_services.h"

namespace talvero::app {

// The closures live in a managed state, so they reach the application weakly
// and do nothing once it is gone.
managers::RecordingOverlay make_recording_overlay(const framework::WeakAppHandle& app);

}  // namespace talvero::app
