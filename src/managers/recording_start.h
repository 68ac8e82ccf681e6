#pragma once
// Starting a recording: the one entry point for the commands, the shortcut,
// the tray and the self-test. It checks that the user may record, remembers
// the trigger and the frontmost application, starts the capture thread and
// waits until the microphone is open, then announces the recording.

#include <filesystem>
#include <string>
#include <string_view>

#include "framework/app_handle.h"
#include "managers/audio_recording_manager.h"
#include "util/result.h"

namespace talvero::managers {

inline constexpr std::string_view kSignInText = "Sign in to use Talvero.";
inline constexpr std::string_view kStillProcessingText = "Still processing previous recording. Please wait...";

// The given error is dropped; the answer is the fixed two-sentence message.
std::string missing_model_message(std::string_view error);

util::Status check_parakeet_model_files(const std::filesystem::path& model_dir);
util::Status check_canary_model_files(const std::filesystem::path& model_dir);

// Success also when a recording already runs (then nothing happens). The
// application must manage a `RecordingServices` that holds the store's cells.
util::Status start_recording_session(framework::AppHandle app, AudioRecordingManager& manager, TriggerSource trigger);

}  // namespace talvero::managers
