/*
 * Turns a cleanup request into a JSON body and posts it through post_cloud_json, whose result goes
 * back to the caller unchanged.
 */
#include "backend/ai_cleanup_request.h"

#include "backend/cloud_json_request.h"

namespace talvero::backend {

using util::Json;

namespace {

// Only an absent value becomes null; an empty string stays a string. With neither app name nor
// window title, "context" is still an object holding two nulls.
Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

util::Result<Json> request_ai_cleanup(const AccountServices& services, store::StoreCells& store, SessionCells& session,
                                      const AiCleanupRequest& request) {
  Json body = {
      {"text", request.text},
      {"cleanupLevel", request.level},
      {"language", text_or_null(request.language)},
      {"context", {{"appName", text_or_null(request.app_name)}, {"windowTitle", text_or_null(request.window_title)}}},
      {"vocabularyHint", text_or_null(request.vocabulary_hint)},
  };
  return post_cloud_json(services, store, session, "/cloud/cleanup", body);
}

}  // namespace talvero::backend
