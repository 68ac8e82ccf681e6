#pragma once
// Reading an account call: a failing status (400 to 599) is an error whose
// text carries only the status, never the answer's body; any other answer
// must be JSON.

#include "backend/api_request.h"
#include "backend/http_result.h"
#include "util/json.h"

namespace talvero::backend {

HttpResult<util::Json> send_account_request(const ApiRequest& request);

}  // namespace talvero::backend
