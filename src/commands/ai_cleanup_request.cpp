/*
 * Sends one text to the cleanup endpoint as a JSON POST under the current session's bearer token
 * and returns the decoded answer. Token, transport and answer are handled in that order, and the
 * first failure ends the call with its error text.
 */
#include "commands/ai_cleanup_request.h"

#include "backend/backend_json.h"
#include "backend/http_transport.h"
#include "backend/session_tokens.h"

namespace talvero::commands {

using util::Json;

namespace {

// Absent texts are sent as explicit nulls, so the body has the same keys in every request.
Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

util::Result<Json> request_ai_cleanup(const backend::AccountServices& services, const app::AppState& state,
                                      const AiCleanupRequest& request) {
  auto token = backend::ensure_access_token(services, state);
  // Without a token the body is not built and the cleanup request is not sent.
  if (!token) return util::fail(token.error());

  Json body = {
      {"text", request.text},
      {"cleanupLevel", request.level},
      {"language", text_or_null(request.language)},
      {"context", {{"appName", text_or_null(request.app_name)}, {"windowTitle", text_or_null(request.window_title)}}},
      {"vocabularyHint", text_or_null(request.vocabulary_hint)},
  };
  auto sent = backend::send_request(
      services.request(backend::HttpMethod::post, "/cloud/cleanup").bearer_token(token.value()).json_body(body));
  if (!sent) return util::fail(sent.error().text());
  return backend::read_backend_json(sent.value());
}

}  // namespace talvero::commands
