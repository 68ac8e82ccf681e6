/*
 * Builds the HTTP layer's error value and its display text, and decides whether an error means the
 * backend was out of reach. The URL is stripped once, in the constructor, so the accessor and the
 * text both show the stripped form. The display text leaves the cause out; the reachability test
 * reads the cause and the no-answer flag instead.
 */
#include "backend/http_error.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "backend/http_status.h"
#include "util/unicode.h"
#include "util/url_text.h"

namespace talvero::backend {

namespace {

std::string_view kind_text(HttpErrorKind kind, std::optional<int> status) {
  switch (kind) {
    case HttpErrorKind::builder: return "builder error";
    case HttpErrorKind::request: return "error sending request";
    case HttpErrorKind::redirect: return "error following redirect";
    case HttpErrorKind::status:
      // A 503 gives the server wording; a 404, or a missing status read as 0, gives the client
      // wording.
      return status.value_or(0) >= 500 ? "HTTP status server error" : "HTTP status client error";
    case HttpErrorKind::body: return "request or response body error";
    case HttpErrorKind::decode: return "error decoding response body";
  }
  return "error sending request";
}

}  // namespace

HttpError::HttpError(HttpErrorKind kind, std::optional<std::string> url, std::string cause,
                     bool no_answer)
    : kind_(kind), cause_(std::move(cause)), no_answer_(no_answer) {
  // The URL reaches error texts that pages show: without its user information.
  if (url) url_ = util::without_url_user_info(*url);
}

HttpError HttpError::status_error(int status, std::string url) {
  // The cause stays empty and the no-answer flag false, so a failing status never counts as a
  // network error.
  HttpError error(HttpErrorKind::status, std::move(url));
  error.status_ = status;
  return error;
}

std::string HttpError::text() const {
  std::string text(kind_text(kind_, status_));
  if (kind_ == HttpErrorKind::status && status_) text += " (" + status_text(*status_) + ")";
  if (url_) text += " for url (" + *url_ + ")";
  return text;
}

bool is_network_error(const HttpError& error) {
  if (error.no_answer()) return true;
  static constexpr std::array<std::string_view, 6> kNeedles = {
      "network", "fetch failed", "econnrefused", "enotfound", "timed out", "timeout"};
  // The needles are lower-case, so the cause must be too: "Timeout was reached" matches "timeout"
  // only after this step.
  std::string cause = util::ascii_lower(error.cause());
  return std::any_of(kNeedles.begin(), kNeedles.end(), [&](std::string_view needle) {
    return cause.find(needle) != std::string::npos;
  });
}

}  // namespace talvero::backend
