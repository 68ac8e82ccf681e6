/*
 * Finds each state by its type and answers an empty application handle with null, so callers need
 * one check only.
 */
#include "app/state_lookup.h"

namespace talvero::app {

std::shared_ptr<AppState> get_app_state(const framework::AppHandle& app) {
  if (!app) return nullptr;
  return app.state<AppState>();
}

std::shared_ptr<managers::AudioRecordingManager> get_audio_manager(const framework::AppHandle& app) {
  if (!app) return nullptr;
  return app.state<managers::AudioRecordingManager>();
}

}  // namespace talvero::app
