#pragma once
// Sends one request on a client of its own (a new util::CurlEasy, with its
// TLS and redirect rules), the Authorization header never sent on to another
// host, no user agent, "Accept: */*". Nothing is logged.

#include "backend/api_request.h"
#include "backend/http_response.h"
#include "backend/http_result.h"

namespace talvero::backend {

// Answers larger than this are refused as unreadable.
inline constexpr std::size_t kMaxAnswerBytes = 64u * 1024u * 1024u;

// What becomes of the body of an answer whose status is 400 to 599: read like
// any other, or not read at all (the transfer stops once that head is in).
enum class FailingBody { read, skip };

// The answer once its head arrived (with any failure of reading its body
// inside), or the error that kept the head from arriving.
HttpResult<HttpResponse> send_request(const ApiRequest& request, FailingBody failing_body = FailingBody::read);

}  // namespace talvero::backend
