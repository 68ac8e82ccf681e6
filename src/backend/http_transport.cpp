#include "backend/http_transport.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "util/curl_easy.h"
#include "util/guard.h"
#include "util/unicode.h"

namespace talvero::backend {

namespace {

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

struct MimeFree {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using MimeHandle = std::unique_ptr<curl_mime, MimeFree>;

bool has_control_char(std::string_view text) {
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\t') || c == 0x7f) return true;
  }
  return false;
}

// What arrived while the transfer ran. Heads of redirects that were followed
// arrive too; each new status line starts a new head.
struct Transfer {
  FailingBody failing_body = FailingBody::read;
  int status = 0;  // of the head being read
  std::vector<HttpHeader> headers;
  bool head_complete = false;
  bool body_skipped = false;
  std::string body;
  bool too_large = false;
};

bool is_failing_status(int status) { return status >= 400 && status <= 599; }

// The code of a status line such as "HTTP/1.1 401 Unauthorized"; 0 when none.
int status_of(std::string_view line) {
  std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return 0;
  int status = 0;
  for (std::size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    status = status * 10 + (line[i] - '0');
    if (status > 999) return 0;
  }
  return status;
}

size_t read_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    transfer.headers.clear();
    transfer.head_complete = false;
    transfer.status = status_of(line);
  } else if (line == "\r\n" || line == "\n") {
    transfer.head_complete = true;
    // A failing status is never followed, so this head is the final one;
    // stopping here keeps a slow body from holding the caller.
    if (transfer.failing_body == FailingBody::skip && is_failing_status(transfer.status)) {
      transfer.body_skipped = true;
      return 0;  // makes curl stop with a write error
    }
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

size_t read_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  size_t length = size * count;
  if (transfer.body.size() + length > kMaxAnswerBytes) {
    transfer.too_large = true;
    return 0;  // makes curl stop with a write error
  }
  transfer.body.append(data, length);
  return length;
}

// libcurl calls these from C: a fault must not cross its frames, so it ends
// the transfer (a write error) instead.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto read = util::guarded("http", [&] { return read_header(data, size, count, user); });
  return read ? read.value() : 0;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto read = util::guarded("http", [&] { return read_body(data, size, count, user); });
  return read ? read.value() : 0;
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

// What the request sends: a JSON text, a form, or (for POST, PUT and PATCH
// without either) an empty body.
struct Body {
  const std::string* text = nullptr;
  const MultipartBody* form = nullptr;
  bool sent = false;
};

Body body_of(const ApiRequest& request, std::string_view method) {
  Body body;
  if (const auto* json = std::get_if<JsonBody>(&request.body())) body.text = &json->text;
  body.form = std::get_if<MultipartBody>(&request.body());
  body.sent = body.text != nullptr || method == "POST" || method == "PUT" || method == "PATCH";
  return body;
}

// False, with the list unchanged, when libcurl cannot extend it.
bool append_header(HeaderList& headers, const std::string& line) {
  curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
  if (extended == nullptr) return false;
  // libcurl answers the list's head, new for the first line and the same
  // pointer after that: the owner lets go before taking it, or taking the same
  // pointer would free the list it has just been given.
  (void)headers.release();
  headers.reset(extended);
  return true;
}

// The request's header lines, checked, plus two that keep libcurl from adding
// its own: no "Expect: 100-continue" round trip for larger bodies, and no
// form Content-Type made up for an empty body.
HttpResult<HeaderList> header_list(const ApiRequest& request, const Body& body) {
  HeaderList headers;
  for (const auto& header : request.headers()) {
    if (has_control_char(header.name) || has_control_char(header.value)) {
      return HttpError(HttpErrorKind::builder, std::nullopt, "invalid header value");
    }
    if (!append_header(headers, header.name + ": " + header.value)) {
      return HttpError(HttpErrorKind::builder, std::nullopt, "out of memory");
    }
  }
  (void)append_header(headers, "Expect:");
  if (body.text == nullptr && body.form == nullptr && body.sent) (void)append_header(headers, "Content-Type:");
  return headers;
}

// Hands the body to the handle. A form becomes libcurl's mime structure,
// returned because it must outlive the transfer.
HttpResult<MimeHandle> attach_body(CURL* easy, const Body& body) {
  if (body.form != nullptr) {
    // libcurl picks the boundary and sends "multipart/form-data; boundary=...".
    MimeHandle mime = build_mime(easy, *body.form);
    if (!mime) return HttpError(HttpErrorKind::builder, std::nullopt, "out of memory");
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime.get());
    return mime;
  }
  if (body.sent) {
    const char* text = body.text != nullptr ? body.text->c_str() : "";
    curl_off_t size = body.text != nullptr ? static_cast<curl_off_t>(body.text->size()) : 0;
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, size);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, text);
  }
  return MimeHandle{};
}

// What a finished transfer answers: a redirect or request error when no final
// head arrived, else the answer, with a body error when only the body failed.
HttpResult<HttpResponse> outcome(const util::CurlEasy& handle, CURLcode code, const std::string& url,
                                 Transfer& transfer) {
  long status = handle.response_code();
  bool redirected = handle.redirect_count() > 0;
  std::string answered_url = redirected ? handle.effective_url(url) : url;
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
  if (transfer.body_skipped) {
    response.body.clear();
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    response.body_error = HttpError(HttpErrorKind::decode, answered_url, cause, /*no_answer=*/true);
  } else if (code != CURLE_OK) {
    response.body_error = HttpError(HttpErrorKind::body, answered_url, transfer.too_large ? "answer too large" : cause);
  }
  return response;
}

}  // namespace

HttpResult<HttpResponse> send_request(const ApiRequest& request, FailingBody failing_body) {
  const std::string& url = request.url();
  // An address that is not UTF-8 (a mistyped environment value) is no URL:
  // libcurl would still look some host name up from its bytes.
  if (!util::is_valid_utf8(url) || !util::sendable_scheme(url)) {
    return HttpError(HttpErrorKind::builder, std::nullopt, "invalid URL");
  }

  std::string method(method_name(request.method()));
  Body body = body_of(request, method);
  auto headers = header_list(request, body);
  if (!headers) return headers.error();
  if (body.form != nullptr && !std::all_of(body.form->parts.begin(), body.form->parts.end(), form_part_usable)) {
    return HttpError(HttpErrorKind::builder, std::nullopt, "invalid form part");
  }

  auto handle = util::CurlEasy::open(url);
  if (!handle) return HttpError(HttpErrorKind::builder, std::nullopt, "cannot create a client");
  CURL* easy = handle->get();
  Transfer transfer;
  transfer.failing_body = failing_body;
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_limit().count()));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.value().get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  auto mime = attach_body(easy, body);
  if (!mime) return mime.error();
  if (method != "GET" && method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());

  CURLcode code = handle->perform();
  return outcome(*handle, code, url, transfer);
}

}  // namespace talvero::backend
