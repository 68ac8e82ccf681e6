#include "commands/history_commands.h"

#include <optional>
#include <string>
#include <vector>

#include "backend/api_request.h"
#include "backend/auth_state.h"
#include "backend/http_transport.h"
#include "backend/session_tokens.h"
#include "app/pipeline_wiring.h"
#include "pipeline/history/history_backup.h"
#include "pipeline/history/history_restore.h"
#include "pipeline/pipeline_context.h"
#include "store/stored_app_data.h"
#include "util/json_text_value.h"

namespace talvero::commands {

using util::Json;

namespace {

constexpr std::string_view kAllCloudDataPath = "/cloud/all-data";

// A bearer token while the account is online; the token's error otherwise
// (none when offline or signed out).
std::optional<util::Result<std::string>> online_token(const pipeline::PipelineContext& history) {
  if (!backend::cloud_available(*history.store)) return std::nullopt;
  return backend::ensure_access_token(history.account, *history.store, *history.session);
}

// Deletes the account's cloud data; the HTTP layer's error text for a failed
// request or a failing status. The answer's body is never read, so an empty
// success answer is a success.
std::optional<std::string> delete_all_cloud_data(const pipeline::PipelineContext& history, const std::string& token) {
  auto request = history.account.request(backend::HttpMethod::delete_, kAllCloudDataPath);
  request.bearer_token(token);
  auto sent = backend::send_request(request, backend::FailingBody::skip);
  if (!sent) return sent.error().text();
  const auto& response = sent.value();
  if (response.status >= 400 && response.status <= 599) {
    return backend::HttpError::status_error(response.status, response.url).text();
  }
  return std::nullopt;
}

}  // namespace

// The kept text of the list, copied and answered off the main thread: a long
// history is megabytes, and a paste waits for the main thread.
void get_transcription_history(CommandContext context, framework::Responder responder) {
  std::string text = context.state->store->record.with(
      [](const store::StoredAppData& record) { return record.transcription_history.json_text(); });
  responder.resolve(util::json_text_value(text));
}

CommandResult delete_history_item(CommandContext& context) {
  const std::string& item_id = context.args.text("itemId");
  auto removed = context.state->store->record.with(
      [&](store::StoredAppData& record) { return record.transcription_history.remove_id(item_id); });
  if (removed == 0) return Json(false);
  // A deletion that did not reach the file would come back at the next start.
  if (auto saved = store::save_store(*context.state->store); !saved) return util::fail(saved.error());
  return Json(true);
}

CommandResult clear_transcription_history(CommandContext& context) {
  auto history = app::make_pipeline_context(context.app);
  history.store->record.with([](store::StoredAppData& record) { record.transcription_history.clear(); });
  if (auto saved = store::save_store(*history.store); !saved) return util::fail(saved.error());
  if (auto token = online_token(history); token && *token) {
    auto request = history.account.request(backend::HttpMethod::delete_, pipeline::kCloudHistoryPath);
    request.bearer_token(token->value());
    (void)backend::send_request(request, backend::FailingBody::skip);
  }
  return Json(true);
}

CommandResult clear_all_data(CommandContext& context) {
  auto history = app::make_pipeline_context(context.app);
  Json cloud_error = nullptr;
  if (auto token = online_token(history)) {
    if (!*token) {
      cloud_error = token->error();
    } else if (auto failure = delete_all_cloud_data(history, token->value())) {
      cloud_error = *failure;
    }
  }
  history.store->record.with([](store::StoredAppData& record) {
    record.transcription_history.clear();
    if (record.settings.is_object()) {
      record.settings["dictionary"] = Json::array();
      record.settings["promptWords"] = Json::array();
    }
  });
  if (auto saved = store::save_store(*history.store); !saved) return util::fail(saved.error());
  return Json{{"success", true}, {"cloudError", cloud_error}};
}

CommandResult get_cloud_transcription_backups(CommandContext& context) {
  return pipeline::fetch_cloud_history(app::make_pipeline_context(context.app));
}

CommandResult restore_transcriptions_from_cloud(CommandContext& context) {
  return pipeline::restore_history_from_cloud(app::make_pipeline_context(context.app));
}

}  // namespace talvero::commands
