#include "util/unicode.h"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <stdexcept>

namespace talvero::util {

namespace {

bool is_continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return byte >= low && byte <= high;
}

// What a lead byte needs: the sequence length (0 for a byte that never
// starts one) and the range of the second byte, narrowed so that no overlong
// form, surrogate or value above U+10FFFF is well-formed.
struct LeadRule {
  std::size_t length;
  unsigned char second_low;
  unsigned char second_high;
};

LeadRule lead_rule(unsigned char b0) {
  if (b0 >= 0xC2 && b0 <= 0xDF) return {2, 0x80, 0xBF};
  if (b0 == 0xE0) return {3, 0xA0, 0xBF};
  if (b0 == 0xED) return {3, 0x80, 0x9F};
  if (b0 >= 0xE1 && b0 <= 0xEF) return {3, 0x80, 0xBF};
  if (b0 == 0xF0) return {4, 0x90, 0xBF};
  if (b0 == 0xF4) return {4, 0x80, 0x8F};
  if (b0 >= 0xF1 && b0 <= 0xF3) return {4, 0x80, 0xBF};
  return {0, 0, 0};
}

// Bytes of the longest start of a well-formed sequence at `pos`, at least one:
// the part of an ill-formed sequence that one U+FFFD stands for.
std::size_t maximal_subpart(std::string_view text, std::size_t pos) {
  const LeadRule rule = lead_rule(static_cast<unsigned char>(text[pos]));
  std::size_t length = 1;
  while (length < rule.length && pos + length < text.size() &&
         is_continuation(static_cast<unsigned char>(text[pos + length]), length == 1 ? rule.second_low : 0x80,
                         length == 1 ? rule.second_high : 0xBF)) {
    ++length;
  }
  return length;
}

bool is_ascii(std::string_view text) {
  for (unsigned char byte : text) {
    if (byte >= 0x80) return false;
  }
  return true;
}

// UTF-8 → UTF-16 with every invalid byte as U+FFFD (one per byte, as everywhere here).
std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    Utf8Char c = decode_utf8_char(text, pos);
    pos += c.length;
    if (c.code_point >= 0x10000) {
      char32_t v = c.code_point - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c.code_point));
    }
  }
  return out;
}

// ICU's output is well-formed UTF-16, so no pair is ever broken here.
std::string from_utf16(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    append_utf8(out, unit);
  }
  return out;
}

}  // namespace

Utf8Char decode_utf8_char(std::string_view text, std::size_t pos) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = at(pos);
  if (b0 < 0x80) return {b0, 1, true};
  const LeadRule rule = lead_rule(b0);
  if (rule.length == 0 || text.size() - pos < rule.length) return {kReplacementChar, 1, false};
  char32_t code_point = b0 & (0x7F >> rule.length);
  for (std::size_t i = 1; i < rule.length; ++i) {
    const unsigned char byte = at(pos + i);
    if (!is_continuation(byte, i == 1 ? rule.second_low : 0x80, i == 1 ? rule.second_high : 0xBF)) {
      return {kReplacementChar, 1, false};
    }
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  return {code_point, rule.length, true};
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

std::string trim_white_space(std::string_view text) {
  std::size_t begin = text.size();  // start of the first non-white character
  std::size_t end = 0;              // end of the last non-white character
  for (std::size_t pos = 0; pos < text.size();) {
    Utf8Char c = decode_utf8_char(text, pos);
    // An invalid byte is not white space, so it is kept.
    if (!c.valid || !is_white_space(c.code_point)) {
      if (begin == text.size()) begin = pos;
      end = pos + c.length;
    }
    pos += c.length;
  }
  if (begin >= end) return {};
  return std::string(text.substr(begin, end - begin));
}

bool is_blank(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    Utf8Char c = decode_utf8_char(text, pos);
    if (!c.valid || !is_white_space(c.code_point)) return false;
    pos += c.length;
  }
  return true;
}

std::string to_lower_full(std::string_view text) {
  if (is_ascii(text)) return ascii_lower(text);
  // Invalid bytes become U+FFFD before the mapping (so they leave as U+FFFD).
  std::u16string source = to_utf16(text);
  std::u16string dest(source.size() + 16, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    // "" is the root locale: the default mapping, no Turkish or Lithuanian rules.
    int32_t length = u_strToLower(dest.data(), static_cast<int32_t>(dest.size()), source.data(),
                                  static_cast<int32_t>(source.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      dest.assign(static_cast<std::size_t>(length), u'\0');
      continue;
    }
    if (U_FAILURE(status)) throw std::runtime_error(std::string("u_strToLower: ") + u_errorName(status));
    dest.resize(static_cast<std::size_t>(length));
    return from_utf16(dest);
  }
  throw std::runtime_error("u_strToLower: buffer size did not settle");
}

std::size_t count_chars(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) pos += decode_utf8_char(text, pos).length;
  return count;
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& ch : lower) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return lower;
}

std::string to_utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() + 8);
  for (std::size_t pos = 0; pos < bytes.size();) {
    Utf8Char c = decode_utf8_char(bytes, pos);
    if (c.valid) {
      text.append(bytes.substr(pos, c.length));
      pos += c.length;
    } else {
      append_utf8(text, kReplacementChar);
      pos += maximal_subpart(bytes, pos);
    }
  }
  return text;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    Utf8Char c = decode_utf8_char(text, pos);
    if (!c.valid) return false;
    pos += c.length;
  }
  return true;
}

}  // namespace talvero::util
