#pragma once
// The AI cleanup request: the backend's language model refines a text.

#include <optional>
#include <string>

#include "backend/account_services.h"
#include "backend/session_cells.h"
#include "store/store_cells.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::backend {

struct AiCleanupRequest {
  std::string text;
  std::string level;  // sent as it stands ("balanced", "high", ...)
  std::optional<std::string> language;
  std::optional<std::string> vocabulary_hint;
  std::optional<std::string> app_name;
  std::optional<std::string> window_title;
};

// POST "/cloud/cleanup" with a bearer token, body {text, cleanupLevel,
// language, context: {appName, windowTitle}, vocabularyHint} (absent values as
// null). Answers the backend's JSON; the token error, the HTTP layer's text,
// or "Backend returned <status>: <detail>" otherwise. Blocks the caller.
util::Result<util::Json> request_ai_cleanup(const AccountServices& services, store::StoreCells& store,
                                            SessionCells& session, const AiCleanupRequest& request);

}  // namespace talvero::backend
