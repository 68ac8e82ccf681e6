#pragma once
// Sends one request on a client of its own (a new libcurl easy handle): TLS
// certificate and host verification always on, redirects followed (at most
// 10; to https only, or also to http when the request itself is http), the
// Authorization header never sent on to another host, no user agent,
// "Accept: */*". Nothing is logged.

#include "backend/api_request.h"
#include "backend/http_response.h"
#include "backend/http_result.h"

namespace talvero::backend {

// Answers larger than this are refused as unreadable.
inline constexpr std::size_t kMaxAnswerBytes = 64u * 1024u * 1024u;

// The answer once its head arrived (with any failure of reading its body
// inside), or the error that kept the head from arriving.
HttpResult<HttpResponse> send_request(const ApiRequest& request);

}  // namespace talvero::backend
