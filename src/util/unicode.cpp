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
  const std::size_t left = text.size() - pos;
  const unsigned char b0 = at(pos);
  const Utf8Char invalid{kReplacementChar, 1, false};

  if (b0 < 0x80) return {b0, 1, true};
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (left < 2 || !is_continuation(at(pos + 1))) return invalid;
    return {static_cast<char32_t>(((b0 & 0x1F) << 6) | (at(pos + 1) & 0x3F)), 2, true};
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    // E0 needs A0..BF second (no overlong forms), ED needs 80..9F (no surrogates).
    unsigned char low = b0 == 0xE0 ? 0xA0 : 0x80;
    unsigned char high = b0 == 0xED ? 0x9F : 0xBF;
    if (left < 3 || !is_continuation(at(pos + 1), low, high) || !is_continuation(at(pos + 2)))
      return invalid;
    return {static_cast<char32_t>(((b0 & 0x0F) << 12) | ((at(pos + 1) & 0x3F) << 6) |
                                  (at(pos + 2) & 0x3F)),
            3, true};
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    // F0 needs 90..BF second (no overlong forms), F4 needs 80..8F (nothing above U+10FFFF).
    unsigned char low = b0 == 0xF0 ? 0x90 : 0x80;
    unsigned char high = b0 == 0xF4 ? 0x8F : 0xBF;
    if (left < 4 || !is_continuation(at(pos + 1), low, high) || !is_continuation(at(pos + 2)) ||
        !is_continuation(at(pos + 3)))
      return invalid;
    return {static_cast<char32_t>(((b0 & 0x07) << 18) | ((at(pos + 1) & 0x3F) << 12) |
                                  ((at(pos + 2) & 0x3F) << 6) | (at(pos + 3) & 0x3F)),
            4, true};
  }
  return invalid;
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
  if (is_ascii(text)) {
    std::string out(text);
    for (char& ch : out) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
  }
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

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    Utf8Char c = decode_utf8_char(text, pos);
    if (!c.valid) return false;
    pos += c.length;
  }
  return true;
}

}  // namespace talvero::util
