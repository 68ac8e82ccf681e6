#pragma once
// One cloud call with a JSON body: a fresh access token, a POST with the
// bearer token, and the answer read as the backend's JSON.

#include <optional>
#include <string>
#include <string_view>

#include "backend/account_services.h"
#include "backend/session_cells.h"
#include "store/store_cells.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::backend {

// The token step's error (nothing is sent then), the HTTP layer's text for a
// request that did not go out, or read_backend_json's texts. Blocks the caller.
util::Result<util::Json> post_cloud_json(const AccountServices& services, store::StoreCells& store,
                                         SessionCells& session, std::string_view path, const util::Json& body);

// `answer[key]` trimmed, when the answer is an object and that member is a
// text that is not blank; none otherwise.
std::optional<std::string> answered_text(const util::Json& answer, const char* key);

}  // namespace talvero::backend
