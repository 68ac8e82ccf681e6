#include "backend/account_request.h"

#include "backend/http_transport.h"

namespace talvero::backend {

HttpResult<util::Json> send_account_request(const ApiRequest& request) {
  // The body of a failing answer is not part of the error, so it is not read.
  auto sent = send_request(request, FailingBody::skip);
  if (!sent) return sent.error();
  const HttpResponse& response = sent.value();
  if (response.status >= 400 && response.status <= 599) {
    return HttpError::status_error(response.status, response.url);
  }
  if (response.body_error) return *response.body_error;
  auto parsed = util::parse_json(response.body);
  if (!parsed) return HttpError(HttpErrorKind::decode, response.url, parsed.error());
  return std::move(parsed).value();
}

}  // namespace talvero::backend
