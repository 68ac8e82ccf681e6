#include "app/setup.h"

#include <memory>
#include <system_error>
#include <thread>

#include "app/setup_secrets.h"
#include "app/state_lookup.h"
#include "backend/auth_refresh_thread.h"
#include "commands/account_commands.h"
#include "commands/settings_commands.h"
#include "managers/recording_services.h"
#include "overlay/overlay_panel.h"
#include "overlay/overlay_states.h"
#include "store/load_store.h"
#include "store/settings.h"
#include "util/log.h"

namespace talvero::app {

namespace {

// Only a stored boolean counts; anything else means on.
bool launch_at_startup_setting(const util::Json& settings) {
  const util::Json& value = settings.is_object() ? settings.value("launchAtStartup", util::Json()) : util::Json();
  return value.is_boolean() ? value.get<bool>() : true;
}

std::optional<std::string> microphone_setting(const util::Json& settings) {
  if (!settings.is_object()) return std::nullopt;
  auto found = settings.find("selectedMicrophone");
  if (found == settings.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The hourly account refresh, on a detached thread that holds the state only
// weakly. A thread that cannot be started leaves the account to the commands.
void start_account_refresh(const backend::AccountServices& services, const std::shared_ptr<AppState>& state) {
  try {
    backend::start_auth_refresh_thread(services, std::weak_ptr<const AppState>(state)).detach();
  } catch (const std::system_error& error) {
    util::log_line(std::string("failed to start the account refresh: ") + error.what());
  }
}

}  // namespace

util::Status setup_app(framework::AppHandle app) {
  auto state = get_app_state(app);
  if (!state) return util::fail("state() called before manage() for AppState");
  auto audio_manager = get_audio_manager(app);
  if (!audio_manager) return util::fail("state() called before manage() for AudioRecordingManager");

  // The store: the only steps whose failure stops the start. (A C++ mutex is
  // never poisoned, so placing the record cannot fail.)
  auto loaded = store::load_store(app.app_data_dir(), store::default_settings(), *app.clock());
  if (!loaded) return util::fail(loaded.error());
  state->store->set(std::move(loaded.value().data));
  state->store_path->set(loaded.value().path);

  auto services = commands::account_services(app);
  restore_loaded_secrets(services, *state, loaded.value());

  // Launch at login, applied at every start, and the chosen microphone.
  const util::Json settings = store::read_setting_values(*state);
  auto launch = commands::apply_launch_at_startup(app, launch_at_startup_setting(settings));
  if (!launch) util::log_line("failed to sync launch at startup setting: " + launch.error());

  (void)commands::apply_selected_microphone(*audio_manager, microphone_setting(settings));

  sync_refresh_token(services, *state);
  sync_remembered_password(services, *state);
  start_account_refresh(services, state);

  // What a recording shows on the overlay. Set before any page request can
  // start a recording: both run on the main thread, setup first.
  if (auto recording = app.state<managers::RecordingServices>()) {
    recording->overlay = managers::RecordingOverlay{
        .forward_state_to_footer =
            [app](std::string_view overlay_state) {
              return overlay::forward_overlay_state_to_footer(app, std::string(overlay_state));
            },
        .show_state =
            [app](std::string_view overlay_state) { overlay::show_overlay_state(app, std::string(overlay_state)); },
        .show_error = [app](std::string_view message) { overlay::show_overlay_error(app, std::string(message)); },
        .panel_exists = [app] { return overlay::get_overlay_panel(app) != nullptr; },
    };
  }

  // The overlay panel, made hidden now so the first recording shows at once;
  // a failure is reported by the panel code and retried at the next use.
  (void)overlay::ensure_overlay_panel(app);

  // Still to come, in this order, each reporting its own failure and never stopping the start:
  // Tray: menu and icon; a failure prints "Failed to set up tray: {}".
  // Shortcut manager: a detached thread running run_shortcut_manager(app).
  // Key listener: a detached thread running run_key_listener(app).
  // Recording self-test: when TLV_SELF_TEST_RECORDING is "1", a detached self_test_thread_main(app, hold_ms).
  return {};
}

}  // namespace talvero::app
