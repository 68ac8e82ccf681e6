#include "commands/settings_commands.h"

#include <functional>
#include <utility>

#include "app/apply_settings.h"
#include "backend/api_request.h"
#include "backend/app_account_services.h"
#include "backend/auth_state.h"
#include "backend/http_transport.h"
#include "backend/session_tokens.h"
#include "store/setting_values.h"
#include "store/settings.h"
#include "store/stored_app_data.h"
#include "util/guard.h"
#include "util/json_text_value.h"

namespace talvero::commands {

using util::Json;

namespace {

bool has_key(const Json& value, const char* key) { return value.is_object() && value.contains(key); }

// One request whose answer, status or failure is never looked at.
void send_and_forget(backend::ApiRequest request) { (void)backend::send_request(request); }

// A sync job on a short detached thread; one that cannot be started is
// skipped: the settings are already saved.
void start_detached(std::function<void()> job) { util::start_detached("settings sync", std::move(job)); }

void push_list(std::string_view path, const std::string& token, const Json& items) {
  auto request = backend::api_request(backend::HttpMethod::put, path);
  request.bearer_token(token).json_body(Json{{"items", items}});
  send_and_forget(std::move(request));
}

// The cells a push needs, held by its thread for one request at most.
struct PushCells {
  backend::AccountServices services;
  std::shared_ptr<store::StoreCells> store;
  std::shared_ptr<backend::SessionCells> session;
};

// Runs `push` with a bearer token on a thread of its own: getting the token
// may refresh it over the network, which the command's answer never waits
// for. Cloud features off or no token (its error only) skips the push.
void push_with_token(const PushCells& cells, std::function<void(const std::string& token)> push) {
  start_detached([cells, push = std::move(push)] {
    if (!backend::cloud_available(*cells.store)) return;
    auto token = backend::ensure_access_token(cells.services, *cells.store, *cells.session);
    if (token) push(token.value());
  });
}

// Deletion first, then the dictionary, then the prompt words; each asks for
// cloud availability and a token afresh.
void start_cloud_sync(const CommandContext& context, const Json& given, bool backup_switched_off) {
  const app::AppState& state = *context.state;
  const PushCells cells{backend::make_account_services(context.app), state.store, state.session};
  if (backup_switched_off && backend::cloud_available(*state.store)) {
    push_with_token(cells, [](const std::string& token) { delete_all_cloud_data(token); });
  }
  struct ListPush {
    const char* key;
    std::string_view path;
    Json (*clean)(const Json&);
  };
  for (const ListPush& push : {ListPush{"dictionary", "/cloud/dictionary", store::normalize_dictionary},
                               ListPush{"promptWords", "/cloud/prompt-words", store::normalize_prompt_words}}) {
    if (!has_key(given, push.key) || !backend::cloud_available(*state.store)) continue;
    if (!store::read_setting_values(*state.store).cloud_backup_enabled()) continue;
    push_with_token(cells, [path = push.path, items = push.clean(given.at(push.key))](const std::string& token) {
      push_list(path, token, items);
    });
  }
}

}  // namespace

void delete_all_cloud_data(const std::string& token) {
  auto request = backend::api_request(backend::HttpMethod::delete_, "/cloud/all-data");
  request.bearer_token(token);
  send_and_forget(std::move(request));
}

CommandResult get_settings(CommandContext& context) {
  return util::json_text_value(store::read_settings_text(*context.state->store, *context.app.clock()));
}

CommandResult update_settings(CommandContext& context) {
  const Json& given = context.args.json("settings");
  app::AppState& state = *context.state;
  bool backup_was_on = store::read_setting_values(*state.store).cloud_backup_enabled();
  // The given object's members become members of the stored settings.
  if (!store::fits_in_record(given, 1)) return util::fail(std::string(util::kTooDeepText));

  // Launch at login first: its failure leaves the store as it was.
  if (given.is_object()) {
    auto launch = given.find("launchAtStartup");
    if (launch != given.end() && launch->is_boolean()) {
      auto applied = app::apply_launch_at_startup(context.app, launch->get<bool>());
      if (!applied) return util::fail(applied.error());
    }
  }

  Json snapshot = state.store->record.with([&](store::StoredAppData& record) {
    Json merged = store::merge_settings(record.settings, given);
    // The pages send the snapshot back whole, history included. Every snapshot
    // carries the stored history instead, so a copy kept here would only keep
    // deleted items on disk.
    if (merged.contains("transcriptionHistory")) merged["transcriptionHistory"] = Json::array();
    record.settings = std::move(merged);
    return store::settings_with_history(record, *context.app.clock());
  });
  state.store->settings_changed.notify();
  bool backup_switched_off = backup_was_on && snapshot.value("cloudBackupEnabled", Json()) == Json(false);

  if (has_key(given, "selectedMicrophone")) {
    const Json& microphone = snapshot["selectedMicrophone"];
    auto applied = app::apply_selected_microphone(
        *context.audio_manager,
        microphone.is_string() ? std::optional<std::string>(microphone.get<std::string>()) : std::nullopt);
    if (!applied) return util::fail(applied.error());
  }

  auto saved = store::save_store(*state.store);
  if (!saved) return util::fail(saved.error());

  start_cloud_sync(context, given, backup_switched_off);
  return snapshot;
}

CommandResult get_ai_models(CommandContext& context) {
  Json models = Json::array();
  if (backend::cloud_available(*context.state->store)) {
    for (std::string_view id : kCloudModelIds) models.push_back(std::string(id));
  }
  return Json{{"success", true}, {"models", std::move(models)}};
}

}  // namespace talvero::commands
