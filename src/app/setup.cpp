#include "app/setup.h"

#include <malloc.h>

#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "app/apply_settings.h"
#include "app/overlay_wiring.h"
#include "app/pipeline_wiring.h"
#include "app/self_test.h"
#include "app/setup_secrets.h"
#include "app/shortcut_threads.h"
#include "app/state_lookup.h"
#include "app/tray_menu.h"
#include "app/update_site.h"
#include "backend/app_account_services.h"
#include "backend/auth_refresh_thread.h"
#include "framework/app_event_sink.h"
#include "managers/recording_services.h"
#include "overlay/overlay_panel.h"
#include "pipeline/processing/process_recording.h"
#include "store/load_store.h"
#include "store/setting_values.h"
#include "store/settings.h"
#include "util/guard.h"
#include "util/log.h"
#include "util/page_events.h"

namespace talvero::app {

namespace {

// The hourly account refresh, on a detached thread that holds the cells (and,
// through its event sink, the application) only weakly. A thread that cannot
// be started leaves the account to the commands.
void start_account_refresh(const backend::AccountServices& services, const AppState& state) {
  try {
    backend::start_auth_refresh_thread(services, backend::WeakAccountCells{state.store, state.session}).detach();
  } catch (const std::system_error& error) {
    util::log_line(std::string("failed to start the account refresh: ") + error.what());
  }
}

// The pages hear of microphones coming and going, of a new default input and
// of a sound server that answers again, without asking. The first device
// snapshot, taken off the main thread, opens the sound server's reports.
void follow_microphones(const framework::AppHandle& app, const std::shared_ptr<platform::AudioHost>& host) {
  if (!host) return;
  host->watch_devices([emit = framework::app_event_sink(app)] {
    util::emit_event(emit, util::events::kMicrophonesChanged, util::Json(nullptr));
  });
  util::start_detached("microphone list", [weak = std::weak_ptr<platform::AudioHost>(host)] {
    if (auto kept = weak.lock()) kept->refresh_devices(platform::answer_deadline_from_now());
  });
}

}  // namespace

util::Status setup_app(framework::AppHandle app) {
  auto state = get_app_state(app);
  if (!state) return util::fail("state() called before manage() for AppState");
  auto audio_manager = get_audio_manager(app);
  if (!audio_manager) return util::fail("state() called before manage() for AudioRecordingManager");

  // The store: the only steps whose failure stops the start. (A C++ mutex is
  // never poisoned, so placing the record cannot fail.) A long history takes
  // a while to load: meanwhile the loop goes on serving the main window's
  // page its files (its commands wait for this hook).
  const auto data_dir = app.app_data_dir();
  std::optional<util::Result<store::LoadedStore>> loading;
  app.run_while_serving([&] { loading = store::load_store(data_dir, store::default_settings(), *app.clock()); });
  auto& loaded = *loading;
  if (!loaded) return util::fail(loaded.error());
  state->store->record.set(std::move(loaded.value().data));
  state->store->settings_changed.notify();
  state->store->path.set(loaded.value().path);

  auto services = backend::make_account_services(app);
  restore_loaded_secrets(services, *state, loaded.value());
  loading.reset();
  // Reading a long history makes copies (the file's text, the values read
  // from it, the cleaned list), all freed by now: their pages go back to the
  // system instead of staying with the process for good.
  malloc_trim(0);

  // Launch at login, applied at every start, and the chosen microphone.
  const store::SettingValues settings = store::read_setting_values(*state->store);
  auto launch = apply_launch_at_startup(app, settings.launch_at_startup());
  if (!launch) util::log_line("failed to sync launch at startup setting: " + launch.error());

  (void)apply_selected_microphone(*audio_manager, settings.selected_microphone());

  // The keychain speaks D-Bus; the page is served meanwhile, as above.
  app.run_while_serving([&] {
    sync_refresh_token(services, *state);
    sync_remembered_password(services, *state);
  });
  start_account_refresh(services, *state);

  // What a recording shows on the overlay, and the pipeline its job runs.
  // Set before any page request can start a recording: both run on the main
  // thread, setup first.
  if (auto recording = app.state<managers::RecordingServices>()) {
    recording->overlay = make_recording_overlay(app.weak());
    // The worker hands over the job's application, so the closure holds none.
    recording->process_recording = [](const framework::AppHandle& running, const managers::ProcessingJob& job) {
      pipeline::process_recording(make_pipeline_context(running), job);
    };
    follow_microphones(app, recording->audio_host);
  }

  // The overlay panel, made hidden now so the first recording shows at once;
  // a failure is reported by the panel code and retried at the next use.
  (void)overlay::ensure_overlay_panel(app);

  // The tray: its failure is printed and the start goes on without one.
  if (auto tray = set_up_tray(app, kUpdateSiteUrl); !tray) util::log_line("Failed to set up tray: " + tray.error());

  // The keyboard: the shortcut manager, then the global key listener. Each
  // reports its own failure and never stops the start.
  start_shortcut_manager(app);
  start_key_listener(app);

  // Last, after everything it exercises: the recording self-test, when asked for.
  start_recording_self_test_if_asked(app);
  return {};
}

}  // namespace talvero::app
