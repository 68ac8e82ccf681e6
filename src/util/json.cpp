#include "util/json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "util/json_text_value.h"
#include "util/unicode.h"

namespace talvero::util {

namespace {

void append_indent(std::string& out, int level) {
  if (level > 0) out.append(static_cast<std::size_t>(level) * 2, ' ');
}

// Bytes that stand for themselves inside a JSON string: printable ASCII but
// the quotation mark and the reverse solidus.
constexpr bool is_plain_ascii(unsigned char byte) {
  return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

// Runs of bytes that need no escape (valid UTF-8 sequences included) are
// appended in one go; the text of a 10,000-item history is megabytes long.
void append_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run_start = 0;
  std::size_t pos = 0;
  auto flush_run = [&] { out.append(text.data() + run_start, pos - run_start); };
  while (pos < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[pos]);
    if (is_plain_ascii(byte)) {
      ++pos;
      continue;
    }
    if (byte >= 0x80) {
      Utf8Char c = decode_utf8_char(text, pos);
      if (c.valid) {
        pos += c.length;
        continue;
      }
      flush_run();
      append_utf8(out, kReplacementChar);
      pos += c.length;
      run_start = pos;
      continue;
    }
    flush_run();
    ++pos;
    run_start = pos;
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0F]);
    }
  }
  flush_run();
  out.push_back('"');
}

template <class Integer>
void append_integer(std::string& out, Integer value) {
  char buffer[24];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

// Scalars (and empty containers) are the same in both layouts.
bool append_scalar(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      out += "null";
      return true;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return true;
    case Json::value_t::number_integer:
      append_integer(out, value.get<std::int64_t>());
      return true;
    case Json::value_t::number_unsigned:
      append_integer(out, value.get<std::uint64_t>());
      return true;
    case Json::value_t::number_float:
      append_json_float(out, value.get<double>());
      return true;
    case Json::value_t::string:
      append_quoted(out, value.get_ref<const std::string&>());
      return true;
    case Json::value_t::binary: {
      if (is_json_text_value(value)) {
        out += json_text_of(value);
        return true;
      }
      // Never produced by this application; written as an array of byte values.
      out.push_back('[');
      bool first = true;
      for (auto byte : value.get_binary()) {
        if (!first) out.push_back(',');
        first = false;
        out += std::to_string(static_cast<unsigned>(byte));
      }
      out.push_back(']');
      return true;
    }
    case Json::value_t::object:
      if (value.empty()) {
        out += "{}";
        return true;
      }
      return false;
    case Json::value_t::array:
      if (value.empty()) {
        out += "[]";
        return true;
      }
      return false;
  }
  out += "null";
  return true;
}

void append_compact(std::string& out, const Json& value) {
  if (append_scalar(out, value)) return;
  bool first = true;
  if (value.is_object()) {
    out.push_back('{');
    for (const auto& [key, member] : value.items()) {
      if (!first) out.push_back(',');
      first = false;
      append_quoted(out, key);
      out.push_back(':');
      append_compact(out, member);
    }
    out.push_back('}');
  } else {
    out.push_back('[');
    for (const auto& element : value) {
      if (!first) out.push_back(',');
      first = false;
      append_compact(out, element);
    }
    out.push_back(']');
  }
}

// " at line L column C" for the byte at `index` (both counted from 1, the
// column in bytes, as the reader counts them).
std::string position_text(std::string_view text, std::size_t index) {
  std::size_t line_start = 0;
  std::size_t line = 1;
  for (std::size_t i = 0; i < index && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(index - line_start + 1);
}

// Where the first container deeper than kMaxJsonNesting opens. Only called
// once the reader found one, so the text before it is well-formed JSON and
// brackets inside strings are the only ones to skip.
std::size_t first_too_deep(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (ch == '\\') {
        escaped = true;
      } else if (ch == '"') {
        in_string = false;
      }
    } else if (ch == '"') {
      in_string = true;
    } else if (ch == '[' || ch == '{') {
      if (++depth > kMaxJsonNesting) return i;
    } else if (ch == ']' || ch == '}') {
      --depth;
    }
  }
  return text.size();
}

// The reader's "[json.exception.parse_error.101] parse error at line 2,
// column 10: <message>" as "<message> at line 2 column 10".
std::string reader_message(const Json::exception& error) {
  std::string_view text = error.what();
  if (auto tag_end = text.find("] "); text.starts_with("[json.exception.") && tag_end != std::string_view::npos) {
    text.remove_prefix(tag_end + 2);
  }
  constexpr std::string_view kPrefix = "parse error";
  if (!text.starts_with(kPrefix)) return std::string(text);
  text.remove_prefix(kPrefix.size());
  std::string position;
  if (text.starts_with(" at line ")) {
    std::size_t comma = text.find(", column ");
    std::size_t colon = text.find(": ");
    if (comma != std::string_view::npos && colon != std::string_view::npos && comma < colon) {
      position = " at line " + std::string(text.substr(9, comma - 9)) + " column " +
                 std::string(text.substr(comma + 9, colon - comma - 9));
    }
  }
  std::size_t colon = text.find(": ");
  std::string message(colon == std::string_view::npos ? text : text.substr(colon + 2));
  return message + position;
}

}  // namespace

void append_json_float(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (std::signbit(value)) {
    out.push_back('-');
    value = -value;
  }
  if (value == 0.0) {
    out += "0.0";
    return;
  }

  // Shortest round-trip digits in scientific form: d[.ddd]e±NN.
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (error != std::errc()) {  // cannot happen with 64 bytes
    out += "null";
    return;
  }
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e_pos = text.find('e');
  char digits[32];
  int n = 0;
  for (char ch : text.substr(0, e_pos)) {
    if (ch != '.') digits[n++] = ch;
  }
  int exponent = 0;
  std::string_view exponent_text = text.substr(e_pos + 1);
  if (exponent_text.starts_with('+')) exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  // value = d1.d2d3... * 10^exponent

  if (value >= 1e-5 && value < 1e16) {
    if (exponent >= 0) {
      const int int_digits = exponent + 1;
      if (n <= int_digits) {
        out.append(digits, static_cast<std::size_t>(n));
        out.append(static_cast<std::size_t>(int_digits - n), '0');
        out += ".0";
      } else {
        out.append(digits, static_cast<std::size_t>(int_digits));
        out.push_back('.');
        out.append(digits + int_digits, static_cast<std::size_t>(n - int_digits));
      }
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out.append(digits, static_cast<std::size_t>(n));
    }
    return;
  }

  out.push_back(digits[0]);
  if (n > 1) {
    out.push_back('.');
    out.append(digits + 1, static_cast<std::size_t>(n - 1));
  }
  out.push_back('e');
  out.push_back(exponent < 0 ? '-' : '+');
  out += std::to_string(exponent < 0 ? -exponent : exponent);
}

std::string format_json_float(double value) {
  std::string out;
  append_json_float(out, value);
  return out;
}

std::string quote_json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_quoted(out, text);
  return out;
}

std::string to_json_text(const Json& value) {
  std::string out;
  append_compact(out, value);
  return out;
}

void append_json_text(std::string& out, const Json& value) { append_compact(out, value); }

std::string to_pretty_json_text(const Json& value, int level) {
  std::string out;
  append_pretty_json_text(out, value, level);
  return out;
}

void append_pretty_json_text(std::string& out, const Json& value, int level) {
  if (append_scalar(out, value)) return;
  bool first = true;
  if (value.is_object()) {
    out += "{\n";
    for (const auto& [key, member] : value.items()) {
      if (!first) out += ",\n";
      first = false;
      append_indent(out, level + 1);
      append_quoted(out, key);
      out += ": ";
      append_pretty_json_text(out, member, level + 1);
    }
    out.push_back('\n');
    append_indent(out, level);
    out.push_back('}');
  } else {
    out += "[\n";
    for (const auto& element : value) {
      if (!first) out += ",\n";
      first = false;
      append_indent(out, level + 1);
      append_pretty_json_text(out, element, level + 1);
    }
    out.push_back('\n');
    append_indent(out, level);
    out.push_back(']');
  }
}

Result<Json> parse_json(std::string_view text) { return parse_json(text, {}); }

Result<Json> parse_json(std::string_view text, const std::function<void(const std::string&)>& on_top_level_key) {
  // nlohmann's reader would skip a byte-order mark, and it takes a NUL byte
  // for the end of the input (so "1\0x" would read as 1): neither belongs in
  // a JSON text.
  if (text.starts_with("\xEF\xBB\xBF")) return fail("byte-order mark is not allowed" + position_text(text, 0));
  if (std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    return fail("NUL character is not allowed" + position_text(text, nul));
  }
  bool too_deep = false;
  auto watch = [&](int depth, Json::parse_event_t event, Json& item) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        // `depth` counts the containers around this one.
        if (depth >= kMaxJsonNesting) {
          too_deep = true;
          return false;  // drops the container instead of building it
        }
        return true;
      case Json::parse_event_t::key:
        if (depth == 1 && on_top_level_key) on_top_level_key(item.get_ref<const std::string&>());
        return true;
      default:
        return true;
    }
  };
  Json value;
  try {
    // Strict: no comments; the reader itself refuses anything but whitespace after the value.
    value = Json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/true, /*ignore_comments=*/false);
  } catch (const Json::exception& error) {
    // The reader goes on past a dropped container, so a later syntax error
    // may follow the nesting error it was found after.
    if (!too_deep) return fail(reader_message(error));
  }
  if (too_deep) return fail(std::string(kTooDeepText) + position_text(text, first_too_deep(text)));
  return value;
}

namespace {

// Passes the events on, stopping at the first container nested deeper than
// kMaxJsonNesting and keeping the reader's message of a syntax error.
class CheckedEvents final : public JsonEvents {
 public:
  explicit CheckedEvents(JsonEvents& events) : events_(events) {}

  bool null() override { return events_.null(); }
  bool boolean(bool value) override { return events_.boolean(value); }
  bool number_integer(number_integer_t value) override { return events_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) override { return events_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) override {
    return events_.number_float(value, text);
  }
  bool string(string_t& value) override { return events_.string(value); }
  bool binary(binary_t& value) override { return events_.binary(value); }
  bool start_object(std::size_t size) override { return enter() && events_.start_object(size); }
  bool key(string_t& value) override { return events_.key(value); }
  bool end_object() override {
    --depth_;
    return events_.end_object();
  }
  bool start_array(std::size_t size) override { return enter() && events_.start_array(size); }
  bool end_array() override {
    --depth_;
    return events_.end_array();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    message_ = reader_message(error);
    return false;
  }

  bool too_deep() const { return too_deep_; }
  const std::optional<std::string>& message() const { return message_; }

 private:
  bool enter() {
    if (++depth_ <= kMaxJsonNesting) return true;
    too_deep_ = true;
    return false;
  }

  JsonEvents& events_;
  int depth_ = 0;
  bool too_deep_ = false;
  std::optional<std::string> message_;
};

}  // namespace

Status parse_json_events(std::string_view text, JsonEvents& events) {
  if (text.starts_with("\xEF\xBB\xBF")) return fail("byte-order mark is not allowed" + position_text(text, 0));
  if (std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    return fail("NUL character is not allowed" + position_text(text, nul));
  }
  CheckedEvents checked(events);
  // Strict: no comments, nothing but whitespace after the value.
  if (Json::sax_parse(text.begin(), text.end(), &checked, Json::input_format_t::json, /*strict=*/true,
                      /*ignore_comments=*/false)) {
    return {};
  }
  if (checked.too_deep()) return fail(std::string(kTooDeepText) + position_text(text, first_too_deep(text)));
  if (checked.message()) return fail(*checked.message());
  return fail("reading stopped");  // `events` answered false
}

bool nesting_within(const Json& value, int levels) {
  if (!value.is_structured()) return true;
  if (levels < 1) return false;
  for (const auto& member : value) {
    if (!nesting_within(member, levels - 1)) return false;
  }
  return true;
}

}  // namespace talvero::util
