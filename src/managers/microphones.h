#pragma once
// The microphone list for the pages and the microphone status.

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio_input.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::managers {

// One entry: `id` and `index` are the position among the input devices as
// decimal text.
struct MicrophoneInfo {
  std::string id;
  std::string index;
  std::string name;
  bool is_default = false;
};

// Every device with an input configuration, in the system's order, from a
// refreshed device snapshot (so a microphone plugged in since the last list
// shows), taken by the deadline. An unreadable name is "Unknown microphone".
// Fails with "Failed to enumerate microphones: {}".
util::Result<std::vector<MicrophoneInfo>> list_input_devices(platform::AudioHost& host,
                                                             platform::AnswerDeadline deadline);

// {id, index, name, isDefault}
util::Json microphone_to_json(const MicrophoneInfo& info);

// The messages name the places a Linux desktop has for these settings.
inline constexpr std::string_view kNoMicrophoneText =
    "No microphone is available. Connect or select a microphone in your desktop's sound settings, then try again.";
inline constexpr std::string_view kMicrophoneDeniedText =
    "Microphone access is disabled. Allow Talvero to use the microphone in your desktop's privacy settings, then "
    "quit and reopen the app.";

// The `PermissionStatus` of the default input: granted, or "missing",
// "denied" or "unavailable" with a message for the user ("unavailable" holds
// the audio layer's text in parentheses). The device snapshot is taken
// afresh first when the layer reports a change since it was taken, so it
// may wait on the sound server (up to `kAnswerTimeout`).
util::Json microphone_permission_status(platform::AudioHost& host);

}  // namespace talvero::managers
