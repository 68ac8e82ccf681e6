#include "commands/reset_commands.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "backend/api_request.h"
#include "backend/app_account_services.h"
#include "backend/auth_state.h"
#include "backend/http_transport.h"
#include "backend/keychain_entries.h"
#include "backend/session_tokens.h"
#include "store/settings.h"
#include "store/stored_app_data.h"

namespace talvero::commands {

using util::Json;

namespace {

constexpr std::string_view kResetNote = "Local app data was cleared.";

// Removed in this order, directly inside the application-data folder.
constexpr std::array<std::string_view, 5> kResetFolders = {"parakeet-models", "canary-models", "recordings",
                                                           "temp-recordings", "cache"};

// The profile of a fresh account.
Json profile_reset_body() {
  return Json{{"full_name", nullptr},  {"how_you_hear", nullptr}, {"how_you_hear_other", nullptr},
              {"what_you_do", nullptr}, {"use_it_for", nullptr},   {"language", nullptr},
              {"voice_processed", nullptr}, {"shortcutKeys", nullptr}, {"completed_step", 0}};
}

// Version, migration marker and sync suppression stay, so the earlier
// version's store is not imported again.
void reset_record(store::StoredAppData& record) {
  Json settings = store::normalize_settings(store::default_settings());
  settings["dictionary"] = Json::array();
  settings["promptWords"] = Json::array();
  record.settings = std::move(settings);
  record.transcription_history.clear();
  record.auth_session.reset();
  record.cached_auth_state = backend::signed_out_auth_state();
  record.onboarding_completed = false;
  record.has_signed_in_before = false;
  record.remember_me = Json{{"email", nullptr}, {"enabled", false}};
}

// A link in place of a folder is removed as a link: nothing outside the data
// folder is ever deleted (remove_all does not follow links inside either).
void remove_folder(const std::filesystem::path& path) {
  std::error_code error;
  auto status = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::exists(status)) return;
  if (std::filesystem::is_symlink(status)) {
    std::filesystem::remove(path, error);
  } else {
    std::filesystem::remove_all(path, error);
  }
}

void remove_reset_folders(const framework::AppHandle& app) {
  auto data_dir = app.app_data_dir();
  if (!data_dir) return;
  for (std::string_view name : kResetFolders) remove_folder(data_dir.value() / name);
}

// Quits like `quit_app` once the answer has gone out.
void exit_after_delay(const framework::AppHandle& app) {
  auto scheduled = app.run_on_main_after(kExitAfterResetDelay, [app] { app.exit(0); });
  // Without a loop to wait on, the exit runs its clean-up and ends the process now.
  if (!scheduled) app.exit(0);
}

}  // namespace

Json reset_local_data(const framework::AppHandle& app, const app::AppState& state, bool exit_after) {
  auto services = backend::make_account_services(app);
  state.store->record.with([](store::StoredAppData& record) { reset_record(record); });
  state.store->settings_changed.notify();
  backend::clear_session(*state.store, *state.session);
  backend::set_remembered_password(*state.session, std::nullopt);
  (void)backend::keychain_delete(services, backend::kRememberPasswordEntry);
  (void)backend::keychain_delete(services, backend::kRefreshTokenEntry);
  auto saved = store::save_store(*state.store);
  remove_reset_folders(app);

  Json auth = backend::cached_auth_state(*state.store);
  Json settings = store::read_settings(*state.store, *app.clock());
  backend::emit_auth_state_changed(services, auth);

  // The old record is still on disk: saying the reset worked (and quitting)
  // would hide that.
  if (!saved) return Json{{"success", false}, {"error", saved.error()}};
  if (exit_after) exit_after_delay(app);
  return Json{{"success", true}, {"authState", auth}, {"settings", settings}, {"note", kResetNote}};
}

CommandResult cleanup_before_uninstall(CommandContext& context) {
  return reset_local_data(context.app, *context.state, false);
}

CommandResult reset_app_to_fresh_start(CommandContext& context) {
  const app::AppState& state = *context.state;
  auto services = backend::make_account_services(context.app);
  if (backend::cloud_available(*state.store)) {
    if (auto token = backend::ensure_access_token(services, *state.store, *state.session)) {
      (void)backend::send_request(
          services.request(backend::HttpMethod::delete_, "/cloud/all-data").bearer_token(token.value()));
      (void)backend::send_request(services.request(backend::HttpMethod::patch, "/me/profile")
                                      .bearer_token(token.value())
                                      .json_body(profile_reset_body()));
    }
  }
  return reset_local_data(context.app, state, true);
}

}  // namespace talvero::commands
