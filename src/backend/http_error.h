#pragma once
// A failed backend request as the HTTP layer reports it: one kind, the URL
// when it is known, and the transport's own cause text.

#include <optional>
#include <string>

namespace talvero::backend {

enum class HttpErrorKind {
  builder,   // the URL or a header value cannot be used
  request,   // nothing was sent, or no answer head arrived
  redirect,  // a redirect could not be followed, or there were too many
  status,    // a failing status (400 to 599) where the caller refuses one
  body,      // the answer body could not be read in full
  decode,    // the answer body was not read within the time limit, or is not the expected JSON
};

class HttpError {
 public:
  HttpError(HttpErrorKind kind, std::optional<std::string> url, std::string cause = {},
            bool no_answer = false);
  static HttpError status_error(int status, std::string url);

  HttpErrorKind kind() const { return kind_; }
  // Without its user information ("ann:secret@").
  const std::optional<std::string>& url() const { return url_; }
  std::optional<int> status() const { return status_; }
  // The transport's description of what went wrong, without the URL; empty
  // for a failing status.
  const std::string& cause() const { return cause_; }
  // No answer came from the backend: no connection, a broken one, or the
  // time limit passed.
  bool no_answer() const { return no_answer_; }

  // "error sending request for url (https://...)", "HTTP status client error
  // (401 Unauthorized) for url (...)", "builder error", ...
  std::string text() const;

 private:
  HttpErrorKind kind_;
  std::optional<std::string> url_;
  std::optional<int> status_;
  std::string cause_;
  bool no_answer_;
};

// True when the backend could not be reached: no answer came, or the cause
// text names a network failure or a time-out. The URL is never searched, so a
// host name holding "network" or "timeout" changes nothing.
bool is_network_error(const HttpError& error);

}  // namespace talvero::backend
