/*
 * Lets the settings page try the AI cleanup service and ask whether it can be reached. The first
 * command sends one real request built from the stored settings; the second looks at the cached
 * account state, then syncs it, and derives the connection from the result. Both report trouble
 * inside the returned object, not as a command error.
 */
#include "commands/ai_cleanup_commands.h"

#include <string_view>

#include "backend/ai_cleanup_request.h"
#include "backend/app_account_services.h"
#include "backend/auth_state.h"
#include "backend/auth_sync.h"
#include "commands/settings_commands.h"
#include "store/setting_values.h"

namespace talvero::commands {

using util::Json;

namespace {

constexpr std::string_view kSignInForAiCleanup = "Sign in to use AI cleanup.";

// The model of a cleanup answer that names none.
constexpr std::string_view kDefaultCleanupModel = "openai/gpt-oss-20b";

}  // namespace

CommandResult test_ai_cleanup(CommandContext& context) {
  const app::AppState& state = *context.state;
  const store::SettingValues settings = store::read_setting_values(*state.store);
  backend::AiCleanupRequest request;
  request.text = context.args.text("text");
  request.level = settings.ai_cleanup_level();
  request.language = settings.language_text();

  auto answer =
      backend::request_ai_cleanup(backend::make_account_services(context.app), *state.store, *state.session, request);
  if (!answer) return Json{{"success", false}, {"error", answer.error()}};

  Json result = std::move(answer).value();
  // A null answer becomes an empty object so that it can still carry a model: with no `modelName`
  // it ends as {model: "openai/gpt-oss-20b"}.
  if (result.is_null()) result = Json::object();
  // Any other kind of answer has no place for a model and is passed on as it is.
  if (result.is_object() && !result.contains("model")) {
    // Only an absent or null `modelName` selects the default; an empty text counts as given and is
    // kept.
    const auto& model_name = context.args.optional_text("modelName");
    result["model"] = model_name ? *model_name : std::string(kDefaultCleanupModel);
  }
  return Json{{"success", true}, {"result", std::move(result)}};
}

CommandResult test_ai_connection(CommandContext& context) {
  const app::AppState& state = *context.state;
  // Comparing with Json(true) makes a missing or non-boolean member count as signed out. This
  // check comes before the sync, so a signed-out page gets its answer without one.
  if (backend::member_or_null(backend::cached_auth_state(*state.store), "authenticated") != Json(true)) {
    return Json{{"connected", false}, {"models", Json::array()}, {"error", kSignInForAiCleanup}};
  }
  Json auth =
      backend::sync_auth_state(backend::make_account_services(context.app), *state.store, *state.session, false);
  bool connected = false;
  if (backend::member_or_null(auth, "authenticated") == Json(true)) {
    // A missing or non-boolean `offline` counts as online: {authenticated: true} gives connected,
    // {authenticated: true, offline: true} does not.
    const Json& offline = backend::member_or_null(auth, "offline");
    connected = offline.is_boolean() ? !offline.get<bool>() : true;
  }
  Json models = Json::array();
  if (connected) {
    // The ids come from `kCloudModelIds`, not from the sync's answer, and are listed only when
    // connected.
    for (std::string_view id : kCloudModelIds) models.push_back(std::string(id));
  }
  return Json{{"connected", connected}, {"models", std::move(models)}};
}

}  // namespace talvero::commands
