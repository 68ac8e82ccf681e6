/*
 * Builds a request step by step and keeps it as plain data for a sender to read. The setters
 * return the request itself so that calls can be chained, and those that need a header go through
 * header(), which keeps names unique.
 */
#include "backend/api_request.h"

#include <algorithm>
#include <strings.h>

#include "backend/api_base_url.h"

namespace talvero::backend {

std::string_view method_name(HttpMethod method) {
  switch (method) {
    case HttpMethod::get: return "GET";
    case HttpMethod::post: return "POST";
    case HttpMethod::put: return "PUT";
    case HttpMethod::patch: return "PATCH";
    case HttpMethod::delete_: return "DELETE";
  }
  return "GET";
}

ApiRequest::ApiRequest(HttpMethod method, std::string url) : method_(method), url_(std::move(url)) {}

ApiRequest& ApiRequest::json_body(const util::Json& body) {
  // Written out at once, so later changes to the caller's value do not reach the request.
  body_ = JsonBody{util::to_json_text(body)};
  header("Content-Type", "application/json");
  return *this;
}

ApiRequest& ApiRequest::multipart_body(MultipartBody body) {
  body_ = std::move(body);
  return *this;
}

ApiRequest& ApiRequest::bearer_token(std::string_view token) {
  header("Authorization", "Bearer " + std::string(token));
  return *this;
}

ApiRequest& ApiRequest::time_limit(std::chrono::milliseconds limit) {
  time_limit_ = limit;
  return *this;
}

ApiRequest& ApiRequest::header(std::string_view name, std::string value) {
  auto same_name = [&](const HttpHeader& existing) {
    // The equal length is needed: strncasecmp alone would take "Content-Type-X" for
    // "Content-Type". It also bounds the read, since a string_view need not end in a zero byte.
    return existing.name.size() == name.size() &&
           strncasecmp(existing.name.c_str(), name.data(), name.size()) == 0;
  };
  std::erase_if(headers_, same_name);
  headers_.push_back(HttpHeader{std::string(name), std::move(value)});
  return *this;
}

ApiRequest api_request(HttpMethod method, std::string_view path) {
  return ApiRequest(method, api_base_url() + std::string(path));
}

}  // namespace talvero::backend
