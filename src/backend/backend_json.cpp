/*
 * Turns an answer whose head arrived into parsed JSON or a single error text. The body is decoded
 * by its charset first, so the success and failure paths both work on the same UTF-8 text. A body
 * that broke off is an error whatever the status; otherwise the status alone decides whether the
 * text is parsed as the result or searched for a failure detail.
 */
#include "backend/backend_json.h"

#include "backend/http_status.h"
#include "util/unicode.h"

namespace talvero::backend {

namespace {

// The charset parameter of a Content-Type value, lower-cased, or "".
std::string charset_of(std::string_view content_type) {
  std::string lower = util::ascii_lower(content_type);
  auto at = lower.find("charset=");
  if (at == std::string::npos) return "";
  // Skips the eight characters of "charset=". For `text/html; charset="ISO-8859-1"; x=1` the cut
  // at the semicolon leaves `"iso-8859-1"`, and dropping the quotes gives iso-8859-1. Without a
  // semicolon the rest of the value is kept.
  std::string value = lower.substr(at + 8);
  value = value.substr(0, value.find(';'));
  std::erase_if(value, [](char c) { return c == '"' || c == '\'' || c == ' ' || c == '\t'; });
  return value;
}

bool is_latin1(std::string_view charset) {
  return charset == "iso-8859-1" || charset == "latin1" || charset == "latin-1" || charset == "iso8859-1" ||
         charset == "l1" || charset == "iso_8859-1";
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  // Each byte is its own code point here: 0xE9 becomes the two bytes C3 A9. The unsigned type
  // keeps bytes from 0x80 up from reading as negative.
  for (unsigned char byte : bytes) util::append_utf8(text, byte);
  return text;
}

// The backend's own words for a failure: the string "error", else (only when
// there is no "error" at all) the string "message", when not blank; else the
// trimmed body.
std::string failure_detail(const std::string& text) {
  if (auto parsed = util::parse_json(text); parsed && parsed.value().is_object()) {
    const util::Json& object = parsed.value();
    const util::Json* candidate = nullptr;
    if (auto error = object.find("error"); error != object.end()) {
      // An "error" of another type still blocks "message": {"error":{"code":1},"message":"x"}
      // gives the whole body as the detail.
      if (error->is_string()) candidate = &*error;
    } else if (auto message = object.find("message"); message != object.end() && message->is_string()) {
      candidate = &*message;
    }
    if (candidate != nullptr && !util::is_blank(candidate->get_ref<const std::string&>())) {
      return candidate->get<std::string>();
    }
  }
  return util::trim_white_space(text);
}

}  // namespace

std::string decode_body_text(const HttpResponse& response) {
  std::string charset = charset_of(response.header("Content-Type").value_or(""));
  if (is_latin1(charset)) return latin1_to_utf8(response.body);
  return util::to_utf8_lossy(response.body);
}

util::Result<util::Json> read_backend_json(const HttpResponse& response) {
  if (response.body_error) return util::fail(response.body_error->text());
  std::string text = decode_body_text(response);
  if (response.status >= 200 && response.status <= 299) return util::parse_json(text);
  std::string detail = failure_detail(text);
  std::string message = "Backend returned " + status_text(response.status);
  if (!detail.empty()) message += ": " + detail;
  return util::fail(message);
}

}  // namespace talvero::backend
