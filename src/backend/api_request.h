#pragma once
// An unsent backend request: method, absolute URL, headers, body. Building it
// never fails; a URL or header that cannot be used is reported when it is sent.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/json.h"

namespace talvero::backend {

enum class HttpMethod { get, post, put, patch, delete_ };

// "GET", "POST", "PUT", "PATCH", "DELETE".
std::string_view method_name(HttpMethod method);

struct HttpHeader {
  std::string name;
  std::string value;
};

// A JSON body, already written in the application's compact form.
struct JsonBody {
  std::string text;
};

// One part of a multipart form. A file part has a file name; a part with a
// content type sends it in its own head.
struct FormPart {
  std::string name;
  std::string data;
  std::optional<std::string> filename;
  std::optional<std::string> content_type;
};

// A "multipart/form-data" body; the sender picks the boundary and sets the
// Content-Type with it. Parts go out in this order.
struct MultipartBody {
  std::vector<FormPart> parts;
};

// What follows the head. Other body forms join this list as further
// alternatives; the sender turns each into its transfer.
using RequestBody = std::variant<std::monostate, JsonBody, MultipartBody>;

// Connecting, sending, waiting and reading the body together.
inline constexpr std::chrono::milliseconds kRequestTimeLimit{30000};

class ApiRequest {
 public:
  ApiRequest(HttpMethod method, std::string url);

  // Sets the body and Content-Type "application/json".
  ApiRequest& json_body(const util::Json& body);
  // Sets a multipart form body; the sender adds its Content-Type.
  ApiRequest& multipart_body(MultipartBody body);
  // Authorization "Bearer <token>".
  ApiRequest& bearer_token(std::string_view token);
  // Tests shorten the limit so that a silent server is found out quickly.
  ApiRequest& time_limit(std::chrono::milliseconds limit);
  // Sets a header, replacing one of the same name (compared without case).
  ApiRequest& header(std::string_view name, std::string value);

  HttpMethod method() const { return method_; }
  const std::string& url() const { return url_; }
  const std::vector<HttpHeader>& headers() const { return headers_; }
  const RequestBody& body() const { return body_; }
  std::chrono::milliseconds time_limit() const { return time_limit_; }

 private:
  HttpMethod method_;
  std::string url_;
  std::vector<HttpHeader> headers_;
  RequestBody body_;
  std::chrono::milliseconds time_limit_ = kRequestTimeLimit;
};

// A request to the backend base URL (read now, see api_base_url) immediately
// followed by `path`, with no separator added or removed.
ApiRequest api_request(HttpMethod method, std::string_view path);

}  // namespace talvero::backend
