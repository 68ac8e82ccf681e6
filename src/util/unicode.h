#pragma once
// Unicode text rules shared by the settings, the history and the pipeline.

#include <cstddef>
#include <string>
#include <string_view>

namespace talvero::util {

// Removes leading and trailing characters of the White_Space set
// (U+0009-000D, 0020, 0085, 00A0, 1680, 2000-200A, 2028, 2029, 202F, 205F, 3000).
std::string trim_white_space(std::string_view text);

// True when nothing is left after trimming.
bool is_blank(std::string_view text);

// The default full lower-case mapping (one character may become several; a
// final capital sigma becomes the final form).
std::string to_lower_full(std::string_view text);

// A-Z to a-z; every other byte unchanged (for protocol texts such as
// header values and library messages, never for user text).
std::string ascii_lower(std::string_view text);

// Number of Unicode scalar values (invalid bytes count one each).
std::size_t count_chars(std::string_view text);

bool is_valid_utf8(std::string_view text);

// One step of strict UTF-8 decoding (no overlong forms, no surrogates, nothing
// above U+10FFFF). A byte that does not start a well-formed sequence is one
// invalid unit: `valid` false, `code_point` U+FFFD, `length` 1. Every helper in
// this file but to_utf8_lossy treats invalid bytes that way.
struct Utf8Char {
  char32_t code_point;
  std::size_t length;  // bytes consumed, at least 1
  bool valid;
};
inline constexpr char32_t kReplacementChar = 0xFFFD;

// `pos` must be below text.size().
Utf8Char decode_utf8_char(std::string_view text, std::size_t pos);

// Appends the UTF-8 form of a scalar value (anything else as U+FFFD).
void append_utf8(std::string& out, char32_t code_point);

// The bytes as UTF-8 text, each maximal subpart of an ill-formed sequence
// replaced by one U+FFFD (the Unicode "maximal subpart" practice: "\xE2\x82"
// before an ASCII letter is one U+FFFD, "\xFF\xFF" two).
std::string to_utf8_lossy(std::string_view bytes);

// True for the White_Space characters listed at trim_white_space.
bool is_white_space(char32_t code_point);

}  // namespace talvero::util
