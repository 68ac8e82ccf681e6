#pragma once
// The two managed states, looked up in the framework's registry.

#include <memory>

#include "app/app_state.h"
#include "framework/app_handle.h"
#include "managers/audio_recording_manager.h"

namespace talvero::app {

// None when the state is not managed (never once the application is built).
std::shared_ptr<AppState> get_app_state(const framework::AppHandle& app);
std::shared_ptr<managers::AudioRecordingManager> get_audio_manager(const framework::AppHandle& app);

}  // namespace talvero::app
