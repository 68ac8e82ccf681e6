#include "backend/http_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>

namespace talvero::backend {

namespace {

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

struct MimeFree {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using MimeHandle = std::unique_ptr<curl_mime, MimeFree>;

struct UrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlCleanup>;

struct CurlText {
  void operator()(char* text) const { curl_free(text); }
};
using CurlString = std::unique_ptr<char, CurlText>;

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The scheme of a URL that can be sent ("http" or "https"), or none when the
// URL does not parse, has no host, or uses another scheme.
std::optional<std::string> usable_scheme(const std::string& url) {
  UrlHandle handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  char* raw_host = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_HOST, &raw_host, 0) != CURLUE_OK) return std::nullopt;
  CurlString host(raw_host);
  if (!host || *host == '\0') return std::nullopt;
  char* raw_scheme = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &raw_scheme, 0) != CURLUE_OK) return std::nullopt;
  CurlString scheme(raw_scheme);
  std::string text = scheme ? scheme.get() : "";
  if (text != "http" && text != "https") return std::nullopt;
  return text;
}

bool has_control_char(std::string_view text) {
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\t') || c == 0x7f) return true;
  }
  return false;
}

// What arrived while the transfer ran. Heads of redirects that were followed
// arrive too; each new status line starts a new head.
struct Transfer {
  std::vector<HttpHeader> headers;
  bool head_complete = false;
  std::string body;
  bool too_large = false;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    transfer.headers.clear();
    transfer.head_complete = false;
  } else if (line == "\r\n" || line == "\n") {
    transfer.head_complete = true;
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    auto trim = [](std::string_view text) {
      while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
      while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
      return text;
    };
    transfer.headers.push_back(
        HttpHeader{std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1)))});
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  size_t length = size * count;
  if (transfer.body.size() + length > kMaxAnswerBytes) {
    transfer.too_large = true;
    return 0;  // makes curl stop with a write error
  }
  transfer.body.append(data, length);
  return length;
}

bool form_part_usable(const FormPart& part) {
  return !has_control_char(part.name) && !has_control_char(part.filename.value_or("")) &&
         !has_control_char(part.content_type.value_or(""));
}

// The form as libcurl's mime structure, parts in order; none when it cannot
// be built.
MimeHandle build_mime(CURL* easy, const MultipartBody& form) {
  MimeHandle mime(curl_mime_init(easy));
  if (!mime) return nullptr;
  for (const auto& part : form.parts) {
    curl_mimepart* added = curl_mime_addpart(mime.get());
    if (added == nullptr || curl_mime_name(added, part.name.c_str()) != CURLE_OK ||
        curl_mime_data(added, part.data.data(), part.data.size()) != CURLE_OK) {
      return nullptr;
    }
    if (part.filename && curl_mime_filename(added, part.filename->c_str()) != CURLE_OK) return nullptr;
    if (part.content_type && curl_mime_type(added, part.content_type->c_str()) != CURLE_OK) return nullptr;
  }
  return mime;
}

long curl_long(CURL* handle, CURLINFO info) {
  long value = 0;
  curl_easy_getinfo(handle, info, &value);
  return value;
}

std::string effective_url(CURL* handle, const std::string& fallback) {
  char* url = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url != nullptr) return url;
  return fallback;
}

}  // namespace

HttpResult<HttpResponse> send_request(const ApiRequest& request) {
  init_curl_once();
  const std::string& url = request.url();
  auto scheme = usable_scheme(url);
  if (!scheme) return HttpError(HttpErrorKind::builder, std::nullopt, "invalid URL");

  HeaderList headers;
  auto add_header = [&](const std::string& line) {
    curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
    if (extended != nullptr) {
      (void)headers.release();
      headers.reset(extended);
    }
    return extended != nullptr;
  };
  for (const auto& header : request.headers()) {
    if (has_control_char(header.name) || has_control_char(header.value)) {
      return HttpError(HttpErrorKind::builder, std::nullopt, "invalid header value");
    }
    if (!add_header(header.name + ": " + header.value)) {
      return HttpError(HttpErrorKind::builder, std::nullopt, "out of memory");
    }
  }
  const std::string* body_text = nullptr;
  if (const auto* json = std::get_if<JsonBody>(&request.body())) body_text = &json->text;
  const auto* form = std::get_if<MultipartBody>(&request.body());
  if (form != nullptr && !std::all_of(form->parts.begin(), form->parts.end(), form_part_usable)) {
    return HttpError(HttpErrorKind::builder, std::nullopt, "invalid form part");
  }
  std::string method(method_name(request.method()));
  bool sends_body = body_text != nullptr || method == "POST" || method == "PUT" || method == "PATCH";
  // No "Expect: 100-continue" round trip for larger bodies, and no form
  // Content-Type made up by libcurl for an empty body.
  add_header("Expect:");
  if (body_text == nullptr && form == nullptr && sends_body) add_header("Content-Type:");

  EasyHandle handle(curl_easy_init());
  if (!handle) return HttpError(HttpErrorKind::builder, std::nullopt, "cannot create a client");
  CURL* easy = handle.get();
  Transfer transfer;

  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, *scheme == "http" ? "http,https" : "https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_limit().count()));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  MimeHandle mime;
  if (form != nullptr) {
    // libcurl picks the boundary and sends "multipart/form-data; boundary=...".
    mime = build_mime(easy, *form);
    if (!mime) return HttpError(HttpErrorKind::builder, std::nullopt, "out of memory");
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime.get());
  } else if (sends_body) {
    const char* text = body_text != nullptr ? body_text->c_str() : "";
    curl_off_t size = body_text != nullptr ? static_cast<curl_off_t>(body_text->size()) : 0;
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, size);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, text);
  }
  if (method != "GET" && method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());

  CURLcode code = curl_easy_perform(easy);
  long status = curl_long(easy, CURLINFO_RESPONSE_CODE);
  bool redirected = curl_long(easy, CURLINFO_REDIRECT_COUNT) > 0;
  std::string answered_url = redirected ? effective_url(easy, url) : url;
  std::string cause = curl_easy_strerror(code);

  if (code == CURLE_TOO_MANY_REDIRECTS || code == CURLE_UNSUPPORTED_PROTOCOL ||
      (redirected && code == CURLE_URL_MALFORMAT)) {
    return HttpError(HttpErrorKind::redirect, answered_url, cause);
  }
  // The head of the final answer arrived: a later failure concerns the body.
  bool final_head = transfer.head_complete && status != 0 && !(status >= 300 && status < 400 && code != CURLE_OK);
  if (code != CURLE_OK && !final_head) {
    return HttpError(HttpErrorKind::request, answered_url, cause, /*no_answer=*/true);
  }

  HttpResponse response;
  response.status = static_cast<int>(status);
  response.url = answered_url;
  response.headers = std::move(transfer.headers);
  response.body = std::move(transfer.body);
  if (code == CURLE_OPERATION_TIMEDOUT) {
    response.body_error = HttpError(HttpErrorKind::decode, answered_url, cause, /*no_answer=*/true);
  } else if (code != CURLE_OK) {
    response.body_error = HttpError(HttpErrorKind::body, answered_url, transfer.too_large ? "answer too large" : cause);
  }
  return response;
}

}  // namespace talvero::backend
