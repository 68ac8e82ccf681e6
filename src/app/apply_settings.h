#pragma once
// The two settings that act on the system at once: launch at login and the
// selected microphone. Applied at start-up and whenever the pages change them.

#include <optional>
#include <string>

#include "framework/app_handle.h"
#include "managers/audio_recording_manager.h"
#include "util/result.h"

namespace talvero::app {

// Enables or disables the launch-at-login entry, also when it already is in
// that state; the service's error text is the error.
util::Status apply_launch_at_startup(const framework::AppHandle& app, bool enabled);

// Sets the recording manager's microphone; none means the system default.
util::Status apply_selected_microphone(managers::AudioRecordingManager& manager,
                                       std::optional<std::string> device_name);

}  // namespace talvero::app
