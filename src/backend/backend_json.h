#pragma once
// Reading a cloud call's answer: a success status must carry JSON; any other
// status becomes "Backend returned <status>: <detail>", the detail taken from
// the backend's own error answer.

#include <string>
#include <string_view>

#include "backend/http_response.h"
#include "util/json.h"
#include "util/result.h"

namespace talvero::backend {

util::Result<util::Json> read_backend_json(const HttpResponse& response);

// The body as text in the charset the Content-Type names (UTF-8 when none is
// named; ISO-8859-1 and its aliases are converted; anything else is read as
// UTF-8). Bytes that do not decode become U+FFFD.
std::string decode_body_text(const HttpResponse& response);

}  // namespace talvero::backend
