/*
 * Text helpers for vocabulary files: load validated UTF-8, cut lines, trim, parse ids and replace
 * word markers. Line splitting and trimming return views into their input, which must outlive
 * them. The id parsers test for overflow before doing the arithmetic that would cause it.
 */
#include "speech/vocabulary_text.h"

#include <limits>

#include "util/file_io.h"
#include "util/unicode.h"

namespace talvero::speech {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // A final newline adds no empty line: "a\n" gives one line, "a\n\n" gives "a" and "".
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(start, (end == std::string_view::npos ? text.size() : end) - start);
    // Only a '\r' right before '\n' is dropped; one ending an unterminated last line stays.
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = next;
  }
  return lines;
}

std::string_view trim_end_white_space(std::string_view text) {
  std::size_t keep = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto c = util::decode_utf8_char(text, pos);
    pos += c.length;
    // `keep` is the end of the last character that is not white space; invalid bytes count as text
    // and are kept. For "a b " it ends at 3.
    if (!(c.valid && util::is_white_space(c.code_point))) keep = pos;
  }
  return text.substr(0, keep);
}

util::Result<std::string> read_utf8_file(const std::filesystem::path& path) {
  auto bytes = util::read_file(path);
  if (!bytes.ok()) return bytes;
  if (!util::is_valid_utf8(bytes.value())) return util::fail("stream did not contain valid UTF-8");
  return bytes;
}

std::optional<std::uint64_t> parse_unsigned_id(std::string_view text) {
  // One plus sign is allowed: "+7" gives 7, while "+", "++7" and "-1" give none.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Rearranged from value * 10 + digit > max, which could wrap. With value 1844674407370955161,
    // digit 5 just fits and 6 is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

util::Result<std::int64_t> parse_signed_id(std::string_view text) {
  if (text.empty()) return util::fail("cannot parse integer from empty string");
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
    if (text.empty()) return util::fail("invalid digit found in string");
  }
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return util::fail("invalid digit found in string");
    int digit = c - '0';
    // Negative numbers are built downwards because the minimum, -9223372036854775808, has no
    // positive counterpart in 64 bits.
    if (negative) {
      if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) {
        return util::fail("number too small to fit in target type");
      }
      value = value * 10 - digit;
    } else {
      if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
        return util::fail("number too large to fit in target type");
      }
      value = value * 10 + digit;
    }
  }
  return value;
}

std::string replace_word_markers(std::string_view token) {
  static constexpr std::string_view kMarker = "\xE2\x96\x81";  // U+2581
  std::string text;
  // Enough for the result, since each three-byte marker shrinks to one space.
  text.reserve(token.size());
  std::size_t pos = 0;
  while (pos < token.size()) {
    std::size_t found = token.find(kMarker, pos);
    if (found == std::string_view::npos) {
      text.append(token.substr(pos));
      break;
    }
    text.append(token.substr(pos, found - pos));
    text.push_back(' ');
    pos = found + kMarker.size();
  }
  return text;
}

}  // namespace talvero::speech
