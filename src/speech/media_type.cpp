/*
 * Validates a media type in one left-to-right pass: the readers share a position by reference,
 * each moves it past what it accepts, and the public check strings them together. The first
 * mismatch ends the check with false.
 */
#include "speech/media_type.h"

#include <string>

namespace talvero::speech {

namespace {

bool is_token_char(char c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Reads a non-empty run of token characters at `pos`.
bool read_token(std::string_view text, std::size_t& pos) {
  std::size_t start = pos;
  while (pos < text.size() && is_token_char(text[pos])) ++pos;
  return pos > start;
}

void skip_spaces(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
}

// On success `pos` lies just past the closing quote, so the caller can go on to the next
// parameter; text that ends before that quote is rejected.
bool read_quoted(std::string_view text, std::size_t& pos) {
  if (pos >= text.size() || text[pos] != '"') return false;
  for (++pos; pos < text.size(); ++pos) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c == '"') {
      ++pos;
      return true;
    }
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
    if (c == '\\' && ++pos >= text.size()) return false;
  }
  return false;
}

}  // namespace

bool is_well_formed_media_type(std::string_view text) {
  std::size_t pos = 0;
  if (!read_token(text, pos) || pos >= text.size() || text[pos] != '/') return false;
  ++pos;
  if (!read_token(text, pos)) return false;
  while (true) {
    skip_spaces(text, pos);
    // The only way to succeed: "audio/webm; codecs=opus" passes one parameter and ends here, while
    // "audio/webm;" gets past the semicolon and fails for want of a name.
    if (pos == text.size()) return true;
    if (text[pos] != ';') return false;
    ++pos;
    skip_spaces(text, pos);
    if (!read_token(text, pos) || pos >= text.size() || text[pos] != '=') return false;
    ++pos;
    if (!(pos < text.size() && text[pos] == '"' ? read_quoted(text, pos) : read_token(text, pos))) return false;
  }
}

}  // namespace talvero::speech
