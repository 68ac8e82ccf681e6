#include "backend/ai_cleanup_request.h"

#include "backend/backend_json.h"
#include "backend/http_transport.h"
#include "backend/session_tokens.h"

namespace talvero::backend {

using util::Json;

namespace {

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

util::Result<Json> request_ai_cleanup(const AccountServices& services, store::StoreCells& store, SessionCells& session,
                                      const AiCleanupRequest& request) {
  auto token = ensure_access_token(services, store, session);
  if (!token) return util::fail(token.error());

  Json body = {
      {"text", request.text},
      {"cleanupLevel", request.level},
      {"language", text_or_null(request.language)},
      {"context", {{"appName", text_or_null(request.app_name)}, {"windowTitle", text_or_null(request.window_title)}}},
      {"vocabularyHint", text_or_null(request.vocabulary_hint)},
  };
  auto sent =
      send_request(services.request(HttpMethod::post, "/cloud/cleanup").bearer_token(token.value()).json_body(body));
  if (!sent) return util::fail(sent.error().text());
  return read_backend_json(sent.value());
}

}  // namespace talvero::backend
