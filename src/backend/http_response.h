#pragma once
// An answer whose head arrived. The body was read as far as it could be; a
// failure while reading it is kept beside the bytes that did arrive.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/api_request.h"
#include "backend/http_error.h"

namespace talvero::backend {

struct HttpResponse {
  int status = 0;
  // The URL that answered (after redirects).
  std::string url;
  std::vector<HttpHeader> headers;
  std::string body;
  std::optional<HttpError> body_error;

  // The first header of that name (compared without case), or none.
  std::optional<std::string> header(std::string_view name) const;
};

}  // namespace talvero::backend
